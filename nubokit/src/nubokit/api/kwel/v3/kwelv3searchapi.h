#ifndef NUBOKIT_API_KWEL_V3_KWELV3SEARCHAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3SEARCHAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3searchapi.h"

// The v3 search family, on the drive server. Made and owned by the Kwel facade; it keeps no state, so any
// thread may call it.
class KwelV3SearchApi : public KwelBaseApi, public nubokit::IKwelV3SearchApi {
public:
    KwelV3SearchApi();
    ~KwelV3SearchApi() override;

    // The drive server of the SDK configuration, read afresh on every call.
    std::string getServer() override;

    void searchUsers(const nubokit::Session& session, const std::string& q, int from, int size,
                     std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::SearchUserInfo>>> callback) override;
    void searchFiles(const nubokit::Session& session, const SearchFileParam& param,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::SearchFilesResult>> callback) override;
    void searchFileSwitch(const nubokit::Session& session,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::SearchSwitchInfo>> callback) override;
};

#endif
