#ifndef NUBOKIT_API_KWEL_V3_IKWELV3RECYCLEAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3RECYCLEAPI_H

// The recycle bins of the user and of a group: listing a bin a page at a time, emptying it, restoring or
// destroying chosen files, and reading or removing the recycle entry of one file. The Kwel facade owns the
// object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A file or group id goes into the path as one percent-encoded
// segment; "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message).
// Id lists travel as numbers (each id's leading decimal number, 0 when there is none). A null offset or
// count is left out. A reply that does not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/recoveryinfo.h"

namespace nubokit {

class Session;

class IKwelV3RecycleApi {
public:
    virtual ~IKwelV3RecycleApi() = default;

    // The user's bin; the entries are read from "fileinfo" or from a bare array, and any other reply gives an
    // empty list.
    virtual void getRecycleFiles(const Session& session, const long long* offset, const long long* count,
                                 std::weak_ptr<INuboCallback<std::vector<RecoveryInfo>>> callback) = 0;
    // Empties the user's bin.
    virtual void deleteRecycleFiles(const Session& session, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void banchRecoverRecycleFiles(const Session& session, const std::vector<std::string>& fileIds,
                                          std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // Destroys the files for good.
    virtual void banchDeleteRecycleFiles(const Session& session, const std::vector<std::string>& fileIds,
                                         std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void delRecycleFile(const Session& session, const std::string& fileId,
                                std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The file record of the older API.
    virtual void getRecycleFile(const Session& session, const std::string& fileId,
                                std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void getGroupRecycleFiles(const Session& session, const std::string& groupId, const long long* offset,
                                      const long long* count,
                                      std::weak_ptr<INuboCallback<std::vector<RecoveryInfo>>> callback) = 0;
    // Empties the group's bin.
    virtual void deleteGroupRecycleFiles(const Session& session, const std::string& groupId,
                                         std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
