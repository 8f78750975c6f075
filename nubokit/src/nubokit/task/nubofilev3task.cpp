/*
 * Gives the file tasks their shared base and reports how a download ended. The constructors create
 * one echo and hand the same pointer to NuboTask, which deletes it, and to m_echo, which keeps the
 * concrete type so that tasks can call onTaskExec(). A download's listener serves as callback,
 * cancel query and progress object at once.
 */
#include "nubokit/task/nubofilev3task.h"

#include "json/jsonqtvalue.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

void NuboFileV3TaskEcho::onTaskExec(const char* name, std::string& path, bool withSize)
{
    // A null name becomes an empty one, since a std::string must not be built from a null pointer.
    std::string line = std::string(name ? name : "") + "[" + path + "]";
    if (withSize) {
        line += ", size: " + nubokit::toString(static_cast<long long>(nubokit::File(path).length())) + "bytes";
    }
    echo(line, nubokit::NUBOTASK_LOG_DEBUG);
}

NuboFileV3Task::NuboFileV3Task(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter,
                               const nubokit::Session& session, const std::string& localPath)
    : NuboFileV3Task(type, listener, rooter, session, localPath, new NuboFileV3TaskEcho())
{}

NuboFileV3Task::NuboFileV3Task(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter,
                               const nubokit::Session& session, const std::string& localPath, NuboFileV3TaskEcho* echo)
    : NuboTask(type, listener, rooter, echo), m_session(session), m_localPath(localPath), m_echo(echo)
{}

NuboFileV3Task::~NuboFileV3Task() = default;

// m_listener and m_progress are two views of the object that NuboTask deletes, so neither may be
// deleted here.
NuboDownLoadV3Task::NuboDownLoadV3Task(const nubokit::Session& session, const std::string& localPath,
                                       ApiFileTaskResultVoid* listener)
    : NuboFileV3Task(nubokit::TASK_TYPE_DOWNLOAD, listener, listener, session, localPath),
      m_listener(listener),
      m_progress(listener)
{}

NuboDownLoadV3Task::~NuboDownLoadV3Task() = default;

void NuboDownLoadV3Task::perform()
{
    // An exception skips both reports below; NuboTask::runImpl() catches it and calls onFailed().
    exec();
    if (!m_listener) {
        return;
    }
    // A cancelled transfer can return normally, as Sx3Api::download does, so without this question
    // it would be reported as a success.
    if (m_progress && m_progress->isCanceled()) {
        m_listener->onFailed(0, "cancel", "cancel");
    } else {
        m_listener->onSuccessed(JSON_VOID_VALUE);
    }
}
