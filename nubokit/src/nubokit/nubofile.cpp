/*
 * Turns each file operation into one task and sends it down a single launch path. An operation
 * only picks the adapter type, ApiFileTaskResultVoid for the reads and ApiFileTaskResult over
 * FileInfo or FileInfoV3 for the writes, and supplies a lambda that constructs the matching task.
 * The start template makes the adapter from the callback, asks it whether to run asynchronously,
 * builds the task around it and passes both to execute. From there the task belongs either to the
 * pool or to a local owner that deletes it after the run.
 */
#include "nubokit/nubofile.h"

#include <memory>

#include "nubokit/task/nubofiletask.h"
#include "nubokit/task/nuboreadfilev3task.h"
#include "nubokit/task/nubouploadfilev3task.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"

namespace {

// Builds the adapter over the caller's callback and the task that owns it, then runs the task as the callback
// asked. A failure while building frees what was built.
template <typename Adapter, typename Callback, typename MakeTask>
void start(NuboFile& facade, const Callback& callback, MakeTask makeTask)
{
    std::unique_ptr<Adapter> adapter(new Adapter(callback));
    // Asked before the task is queued: once the pool has the task, another thread may already have
    // finished it and deleted it along with the adapter.
    const bool async = adapter->isTaskAsync();
    NuboTask* task = makeTask(adapter.get());
    // The task owns the adapter from here, so keeping it in the unique_ptr too would delete it
    // twice. Releasing it before makeTask has returned would leak it if allocating the task
    // failed.
    adapter.release();
    facade.execute(task, async);
}

} // namespace

void NuboFile::execute(NuboTask* task, bool async)
{
    if (async) {
        NuboThreadPoolManager::instance()->start(task);
        // Without this return the queued task would also run here and be deleted while the pool
        // still holds it.
        return;
    }
    // Deletes the task even when run throws; the exception then reaches the caller of the file
    // operation.
    std::unique_ptr<NuboTask> owned(task);
    owned->run();
}

void NuboFile::readRoamingFile(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                               std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    // Capturing by reference works because start calls the lambda before it returns. The lambda
    // must not be kept for later: a queued task can run after the caller's session and strings are
    // gone.
    start<ApiFileTaskResultVoid>(*this, callback, [&](ApiFileTaskResultVoid* adapter) {
        return new NuboReadCloudFileTask(session, fileId, localPath, adapter);
    });
}

void NuboFile::readHistoryFile(const nubokit::Session& session, const std::string& historyId,
                               const std::string& localPath, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    start<ApiFileTaskResultVoid>(*this, callback, [&](ApiFileTaskResultVoid* adapter) {
        return new NuboReadHistoryFileTask(session, historyId, localPath, adapter);
    });
}

void NuboFile::writeRoamingFile(const nubokit::Session& session, const std::string& groupId,
                                const std::string& parentId, const std::string& name, const std::string& secureGuid,
                                const std::string& fileId, const std::string& localPath,
                                std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfo>> callback)
{
    using Adapter = ApiFileTaskResult<nubokit::FileInfo>;
    start<Adapter>(*this, callback, [&](Adapter* adapter) {
        // Six neighbouring arguments are plain strings, so the compiler does not notice two of
        // them swapped; keep the constructor's order.
        return new NuboWriteRoamingFileTask(session, groupId, parentId, name, secureGuid, fileId, localPath, adapter);
    });
}

void NuboFile::readCloudFileV3(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                               const std::string& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    start<ApiFileTaskResultVoid>(*this, callback, [&](ApiFileTaskResultVoid* adapter) {
        return new NuboReadCloudFileV3Task(session, fileId, localPath, groupId, adapter);
    });
}

void NuboFile::readHistoryFileV3(const nubokit::Session& session, const std::string& fileId,
                                 const std::string& historyId, const std::string& localPath, const std::string& groupId,
                                 std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    start<ApiFileTaskResultVoid>(*this, callback, [&](ApiFileTaskResultVoid* adapter) {
        // Takes the file id as well as the history id, in that order, where readHistoryFile passes
        // the history id alone.
        return new NuboReadHistoryFileV3Task(session, fileId, historyId, localPath, groupId, adapter);
    });
}

void NuboFile::writeCloudFileV3(const nubokit::Session& session, const std::string& groupId,
                                const std::string& parentId, const std::string& name, const std::string& secureGuid,
                                const std::string& localPath, const std::vector<std::string>& parentPath,
                                std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>> callback,
                                const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                                const std::string& fileId, bool checkName)
{
    using Adapter = ApiFileTaskResult<nubokit::FileInfoV3>;
    start<Adapter>(*this, callback, [&](Adapter* adapter) {
        // The order differs from the method's own: the callback comes before the labels there,
        // while here the adapter follows them, with fileId and checkName last.
        return new NuboWriteCloudFileV3Task(session, groupId, parentId, name, secureGuid, localPath, parentPath,
                                            labelIds, labelNames, adapter, fileId, checkName);
    });
}

void NuboFile::writeRoamingFileV3(const nubokit::Session& session, const std::string& groupId,
                                  const std::string& parentId, const std::string& name, const std::string& secureGuid,
                                  const std::string& fileId, const std::string& localPath,
                                  std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>> callback,
                                  const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames)
{
    using Adapter = ApiFileTaskResult<nubokit::FileInfoV3>;
    start<Adapter>(*this, callback, [&](Adapter* adapter) {
        // Here fileId stands before localPath and the adapter is last, unlike in the
        // NuboWriteCloudFileV3Task call.
        return new NuboWriteRoamingFileV3Task(session, groupId, parentId, name, secureGuid, fileId, localPath, labelIds,
                                              labelNames, adapter);
    });
}
