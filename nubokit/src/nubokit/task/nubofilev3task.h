#ifndef NUBOKIT_TASK_NUBOFILEV3TASK_H
#define NUBOKIT_TASK_NUBOFILEV3TASK_H

// The v3 file tasks: each runs one reader or writer for a caller of the file facade and reports the outcome
// to the caller's callback through its result adapter. This is their base, their log echo and the base of
// the download tasks; the read tasks are in nuboreadfilev3task.h.

#include <string>

#include "nubokit/api/apiprocessresult.h"
#include "nubokit/model/session/session.h"
#include "nubokit/task/nubotask.h"

// The log echo of the file tasks: the standard lines, and one detail line naming the task and its file.
class NuboFileV3TaskEcho : public NuboTaskEcho {
public:
    // "<name>[<path>]" at the debug level, with ", size: <length>bytes" when `withSize` (0 for a file that
    // cannot be opened).
    void onTaskExec(const char* name, std::string& path, bool withSize);
};

class NuboFileV3Task : public NuboTask {
public:
    // Owns `listener` and its own echo; borrows `rooter`.
    NuboFileV3Task(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter,
                   const nubokit::Session& session, const std::string& localPath);
    ~NuboFileV3Task() override;

    NuboFileV3TaskEcho* taskEcho() const override { return m_echo; }

protected:
    nubokit::Session m_session;
    std::string m_localPath;

private:
    NuboFileV3Task(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter,
                   const nubokit::Session& session, const std::string& localPath, NuboFileV3TaskEcho* echo);

    NuboFileV3TaskEcho* m_echo; // owned by NuboTask
};

// A download: the work is exec(); afterwards a cancel seen by the progress part is reported as
// onFailed(0, "cancel", "cancel"), else success. A failure of exec() reaches the listener through the task
// base. Task type 4: the download pool.
class NuboDownLoadV3Task : public NuboFileV3Task {
public:
    // Owns `listener`, which is the cancel query and the progress object too; it may be null.
    NuboDownLoadV3Task(const nubokit::Session& session, const std::string& localPath, ApiFileTaskResultVoid* listener);
    ~NuboDownLoadV3Task() override;

    void perform() override;
    ApiFileTaskResultVoid* taskListener() const override { return m_listener; }
    virtual void exec() = 0;

protected:
    ApiFileTaskResultVoid* m_listener;
    ApiProcessResult* m_progress;
};

#endif
