#ifndef NUBOKIT_API_KWEL_V3_KWELV3CORPAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3CORPAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3corpapi.h"

// The v3 company-member family. Made and owned by the Kwel facade; it keeps no state, so any thread may
// call it.
class KwelV3CorpApi : public KwelBaseApi, public nubokit::IKwelV3CorpApi {
public:
    KwelV3CorpApi();
    ~KwelV3CorpApi() override;

    void getCompanyMemberInfoList(
        const nubokit::Session& session, const std::string& corpId,
        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::CorpMemberInfo>>> callback) override;
};

#endif
