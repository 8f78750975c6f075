/*
 * Declares the roaming calls behind the interface: lists over a time range, lookups by record,
 * file or device path, and changes to one record or to the user's switch. Pointer parameters mark
 * inputs a caller may leave out, and callbacks are weak, so the caller keeps them alive until the
 * answer arrives.
 */
#ifndef NUBOKIT_API_KWEL_KWELROAMINGAPI_H
#define NUBOKIT_API_KWEL_KWELROAMINGAPI_H

#include "nubokit/api/kwel/ikwelroamingapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The roaming family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelRoamingApi : public nubokit::IKwelRoamingApi, public KwelBaseApi {
public:
    KwelRoamingApi();
    ~KwelRoamingApi() override;

    // The three times come before app_type and the paging pair, and several neighbours share a
    // type, so swapped arguments still compile.
    void getRoamingPeriod(const nubokit::Session& session, const long long* sort_time, const long long* end_time,
                          const long long* start_time, const char* app_type, const long long* offset,
                          const long long* count,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingListInfo>> callback) override;
    // Builds the same request as getLastRoamingFileInfo but sends it to the default targets.
    void getRoamingInfoByFileId(const nubokit::Session& session, const std::string& fileId,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingInfo>> callback) override;
    void
    getCollectedRoamingFileInfos(const nubokit::Session& session, const long long* sort_time, const long long* offset,
                                 const long long* count, const char* app_type,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingListInfo>> callback) override;
    // Delivers a RoamingExistFileInfo, not the RoamingInfo that reads and updates give.
    void createRoamingFileInfo(const nubokit::Session& session, const nubokit::CreateRoamingFileInfoArg& arg,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingExistFileInfo>> callback) override;
    void getRoamingFileInfo(const nubokit::Session& session, const std::string& roamingId,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingInfo>> callback) override;
    // A null collection leaves that flag out of the request; false is sent as an explicit 0.
    void updateRoamingFileInfo(const nubokit::Session& session, const std::string& roamingId, const bool* collection,
                               const char* status, const char* summary,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingInfo>> callback) override;
    void deleteRoamingFileInfo(const nubokit::Session& session, const std::string& roamingId,
                               std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // Uses the v2 path and adds a fixed delete_file value of "0"; the plain delete sends no such
    // parameter.
    void deleteRoamingFileInfoV2(const nubokit::Session& session, const std::string& roamingId,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getLastRoamingFileInfo(const nubokit::Session& session, const std::string& fileId,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingInfo>> callback) override;
    // path comes before the device id here, though the query is written the other way round.
    void getMatchedRoamingFileInfo(const nubokit::Session& session, const std::string& path,
                                   const std::string& originalDeviceId,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::RoamingInfo>> callback) override;
    // start_time comes before sort_time here, the reverse of getRoamingPeriod, and the compiler
    // cannot catch a mix-up.
    void
    getRoamingFileInfos(const nubokit::Session& session, const long long* start_time, const long long* sort_time,
                        const long long* offset, const long long* count, const std::string& app_type,
                        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RoamingInfo>>> callback) override;
    // Takes no user id, as the session supplies it.
    void setRoamingSwitch(const nubokit::Session& session, bool on,
                          std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
