#ifndef NUBOKIT_API_KWEL_V3_KWELV3READMEMOAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3READMEMOAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3readmemoapi.h"

// The v3 reading-position family. Made and owned by the Kwel facade; it keeps no state, so any thread may
// call it.
class KwelV3ReadMemoApi : public KwelBaseApi, public nubokit::IKwelV3ReadMemoApi {
public:
    KwelV3ReadMemoApi();
    ~KwelV3ReadMemoApi() override;

    void getFileLastPosInfos(const nubokit::Session& session, const std::string& fileId,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::ReadMemoryInfo>> callback) override;
    void uploadFileLastPosInfos(const nubokit::Session& session, const std::string& fileId, const std::string& value,
                                std::weak_ptr<nubokit::INuboCallback<long long>> callback) override;

private:
    // The file's entry of the profile resource.
    std::unique_ptr<SignReqBuilder> profileRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                   const std::string& fileId);
};

#endif
