#ifndef NUBOKIT_API_KWEL_V3_KWELV3HISTORYAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3HISTORYAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3historyapi.h"

// The v3 version-history family, on the drive server. Made and owned by the Kwel facade; it keeps no state,
// so any thread may call it.
class KwelV3HistoryApi : public KwelBaseApi, public nubokit::IKwelV3HistoryApi {
public:
    KwelV3HistoryApi();
    ~KwelV3HistoryApi() override;

    // The drive server of the SDK configuration, read afresh on every call.
    std::string getServer() override;

    void
    getFileHistories(const nubokit::Session& session, const std::string& fileId, const std::string& groupId,
                     const long long* offset, const long long* count,
                     std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileHistoryInfo>>> callback) override;
    void revertToHistoryVersion(const nubokit::Session& session, const std::string& fileId, const std::string& groupId,
                                const std::string& historyId,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::FileHistoryInfo>> callback) override;
};

#endif
