#ifndef NUBOKIT_API_KWEL_IKWELROAMINGAPI_H
#define NUBOKIT_API_KWEL_IKWELROAMINGAPI_H

// Roaming records, the service's note of which document a user used on which device: lists by period, of
// collected records and by page, creating, reading, updating and deleting a record, and turning roaming on
// or off for the signed-in user. The Kwel facade owns the object behind this interface and lends it out;
// callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A roaming or file id goes into the path as one percent-encoded
// segment; "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message).
// Optional values are pointers that the caller owns, read before the operation returns: null leaves the
// value out, a present text is sent also when it is empty. A std::string query text is left out when empty.
// A reply that does not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/roaminginfo.h"
#include "nubokit/model/kwel/roaminglistinfo.h"

namespace nubokit {

class Session;

// A new roaming record. Each field feeds the body member of its name, except `external`, which is a query
// value; texts are left out when empty, optional values when null, `size` and `is_third_party` always go.
struct CreateRoamingFileInfoArg {
    const char* fileid = nullptr;
    std::string name;
    std::string app_type;
    std::string operation;
    std::string current_device_id;
    std::string current_device_type;
    std::string current_device_name;
    long long size = 0;
    std::string status;
    const char* groupid = nullptr;
    const char* parentid = nullptr;
    const long long* file_ctime = nullptr;
    const char* path = nullptr;
    const char* summary = nullptr;
    const char* external = nullptr;
    bool is_third_party = false;
    const char* location = nullptr;
};

class IKwelRoamingApi {
public:
    virtual ~IKwelRoamingApi() = default;

    virtual void getRoamingPeriod(const Session& session, const long long* sort_time, const long long* end_time,
                                  const long long* start_time, const char* app_type, const long long* offset,
                                  const long long* count, std::weak_ptr<INuboCallback<RoamingListInfo>> callback) = 0;
    // The record of the file's latest use; getLastRoamingFileInfo asks the same over the address list.
    virtual void getRoamingInfoByFileId(const Session& session, const std::string& fileId,
                                        std::weak_ptr<INuboCallback<RoamingInfo>> callback) = 0;
    virtual void getCollectedRoamingFileInfos(const Session& session, const long long* sort_time,
                                              const long long* offset, const long long* count, const char* app_type,
                                              std::weak_ptr<INuboCallback<RoamingListInfo>> callback) = 0;
    virtual void createRoamingFileInfo(const Session& session, const CreateRoamingFileInfoArg& arg,
                                       std::weak_ptr<INuboCallback<RoamingExistFileInfo>> callback) = 0;
    virtual void getRoamingFileInfo(const Session& session, const std::string& roamingId,
                                    std::weak_ptr<INuboCallback<RoamingInfo>> callback) = 0;
    // Collects the record (true), drops it from the collection (false) or leaves that as it is (null); the
    // record's thumbnail is cleared on every update.
    virtual void updateRoamingFileInfo(const Session& session, const std::string& roamingId, const bool* collection,
                                       const char* status, const char* summary,
                                       std::weak_ptr<INuboCallback<RoamingInfo>> callback) = 0;
    virtual void deleteRoamingFileInfo(const Session& session, const std::string& roamingId,
                                       std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // Deletes the record and keeps its cloud file.
    virtual void deleteRoamingFileInfoV2(const Session& session, const std::string& roamingId,
                                         std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void getLastRoamingFileInfo(const Session& session, const std::string& fileId,
                                        std::weak_ptr<INuboCallback<RoamingInfo>> callback) = 0;
    // The record of the file at `path` on the device where its use began.
    virtual void getMatchedRoamingFileInfo(const Session& session, const std::string& path,
                                           const std::string& originalDeviceId,
                                           std::weak_ptr<INuboCallback<RoamingInfo>> callback) = 0;
    virtual void getRoamingFileInfos(const Session& session, const long long* start_time, const long long* sort_time,
                                     const long long* offset, const long long* count, const std::string& app_type,
                                     std::weak_ptr<INuboCallback<std::vector<RoamingInfo>>> callback) = 0;
    // For the session's own user; a session without a user id sends nothing.
    virtual void setRoamingSwitch(const Session& session, bool on, std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
