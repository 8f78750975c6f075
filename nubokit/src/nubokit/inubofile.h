#ifndef NUBOKIT_INUBOFILE_H
#define NUBOKIT_INUBOFILE_H

// The interface of the file facade: whole-file reads (downloads) of cloud files, roaming files and history
// versions to a local path, and writes (uploads) of a local file as a roaming or cloud file, in the v2 and v3
// forms of the service's file API. The module's factory makes a facade for its caller, who owns it; it keeps
// no state, so any thread may call it any number of times.
//
// Each operation takes the signed-in session first and reports through its callback only: reads with
// onSuccessed(), writes with the committed file's record; a transfer that the callback's cancel token stopped
// with onFailed(0, "cancel", "cancel"); any other failure with onFailed(code, result, message); a callback that
// answers isCanceled() before the work starts hears nothing. When the callback answers isAsync() true the
// transfer runs on the SDK's download pool (reads) or upload pool (writes) and the call returns at once;
// otherwise it runs, and has reported, before the call returns. Writes also report onUploadPrepareBegin() and
// onUploadPrepareEnd() around the digesting of the file, and every transfer its progress.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"

namespace nubokit {

class FileInfo;
struct FileInfoV3;
class Session;

class INuboFile {
public:
    virtual ~INuboFile() = default;

    // v2: a roaming file, and a history version, into `localPath`.
    virtual void readRoamingFile(const Session& session, const std::string& fileId, const std::string& localPath,
                                 std::weak_ptr<INuboFileCallbackVoid> callback) = 0;
    virtual void readHistoryFile(const Session& session, const std::string& historyId, const std::string& localPath,
                                 std::weak_ptr<INuboFileCallbackVoid> callback) = 0;
    // v2: the file at `localPath` as the new content of the roaming file `fileId`.
    virtual void writeRoamingFile(const Session& session, const std::string& groupId, const std::string& parentId,
                                  const std::string& name, const std::string& secureGuid, const std::string& fileId,
                                  const std::string& localPath,
                                  std::weak_ptr<INuboFileCallback<FileInfo>> callback) = 0;
    // v3: a cloud file of a group, and one of its history versions, into `localPath`.
    virtual void readCloudFileV3(const Session& session, const std::string& fileId, const std::string& localPath,
                                 const std::string& groupId, std::weak_ptr<INuboFileCallbackVoid> callback) = 0;
    virtual void readHistoryFileV3(const Session& session, const std::string& fileId, const std::string& historyId,
                                   const std::string& localPath, const std::string& groupId,
                                   std::weak_ptr<INuboFileCallbackVoid> callback) = 0;
    // v3: the file at `localPath` as a new cloud file of the group (an empty `fileId`) or as the file `fileId`;
    // `parentPath` names folders to make, `checkName` asks the service to pick a free name.
    virtual void writeCloudFileV3(const Session& session, const std::string& groupId, const std::string& parentId,
                                  const std::string& name, const std::string& secureGuid, const std::string& localPath,
                                  const std::vector<std::string>& parentPath,
                                  std::weak_ptr<INuboFileCallback<FileInfoV3>> callback,
                                  const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                                  const std::string& fileId, bool checkName) = 0;
    // v3: the file at `localPath` as the roaming file `fileId`.
    virtual void writeRoamingFileV3(const Session& session, const std::string& groupId, const std::string& parentId,
                                    const std::string& name, const std::string& secureGuid, const std::string& fileId,
                                    const std::string& localPath, std::weak_ptr<INuboFileCallback<FileInfoV3>> callback,
                                    const std::vector<long long>& labelIds,
                                    const std::vector<std::string>& labelNames) = 0;
};

} // namespace nubokit

#endif
