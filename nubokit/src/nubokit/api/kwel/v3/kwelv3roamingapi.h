#ifndef NUBOKIT_API_KWEL_V3_KWELV3ROAMINGAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3ROAMINGAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3roamingapi.h"

// The v3 roaming family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3RoamingApi : public KwelBaseApi, public nubokit::IKwelV3RoamingApi {
public:
    KwelV3RoamingApi();
    ~KwelV3RoamingApi() override;

    void getRoaming(const nubokit::Session& session, const long long* maxMtime, const long long* count, const char* ext,
                    const char* appType, const long long* starred,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RoamingInfoV3>>> callback) override;
    void deleteRoaming(const nubokit::Session& session, const std::string& id,
                       std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteRoaming(const nubokit::Session& session, const std::vector<std::string>& ids,
                       std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
