#include "nubokit/log/tasklog/nubologtask.h"

#include <utility>

#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"

namespace {

// Writes no lines, so that a log task cannot feed the queue it drains. A log task that never drains,
// because the SDK module was closing when it started, gives the queue back.
class LogTaskEcho : public INuboTaskEcho {
public:
    void onTaskCanceled() override { InnerLogTaskManager::get()->onPerformCanceled(); }
};

} // namespace

NuboLogTask::NuboLogTask(std::shared_ptr<IPerformAgainChecker> checker)
    : NuboTask(nubokit::TASK_TYPE_INFOCOLLECT, new LogTaskCallback(), nullptr, new LogTaskEcho()),
      m_checker(std::move(checker))
{}

void NuboLogTask::perform()
{
    if (!m_checker || m_checker->canPerformAgain()) {
        InnerLogTaskManager::get()->perform();
    }
}

void NuboLogTask::execute(const LogInfo& info)
{
    InnerLogTaskManager::get()->pushLogInfo(info);
}

void NuboLogTask::setLogWrite(std::shared_ptr<ILogWrite> writer)
{
    InnerLogTaskManager::get()->setWriter(std::move(writer));
}

bool InnerLogTaskManager::PerformOnceCheckerImpl::canPerformAgain()
{
    if (m_performed) {
        return false;
    }
    m_performed = true;
    return true;
}

InnerLogTaskManager::PerformEndHandler::~PerformEndHandler()
{
    InnerLogTaskManager::get()->onPerformEnd();
}

InnerLogTaskManager* InnerLogTaskManager::get()
{
    static InnerLogTaskManager* manager = new InnerLogTaskManager();
    return manager;
}

void InnerLogTaskManager::pushLogInfo(const NuboLogTask::LogInfo& info)
{
    if (info.logs.empty()) {
        return;
    }
    // Starting a log task may make the event pool, which reads its size from the configuration; making the
    // configuration installs the writer under this mutex. So it is made before the mutex is taken.
    NuboConfig::instance();
    NuboMutexGuard guard(&m_mutex);
    m_queue.push_back(info);
    startNewLogTaskIfNeed();
}

std::vector<NuboLogTask::LogInfo> InnerLogTaskManager::popAllLogInfo()
{
    std::vector<NuboLogTask::LogInfo> taken;
    NuboMutexGuard guard(&m_mutex);
    taken.swap(m_queue);
    return taken;
}

void InnerLogTaskManager::perform()
{
    PerformEndHandler end;
    for (;;) {
        const std::vector<NuboLogTask::LogInfo> batches = popAllLogInfo();
        if (batches.empty()) {
            break;
        }
        std::shared_ptr<NuboLogTask::ILogWrite> writer;
        {
            NuboMutexGuard guard(&m_mutex);
            writer = m_writer;
        }
        if (writer) {
            writer->writeLogs(batches);
        }
    }
}

void InnerLogTaskManager::onPerformEnd()
{
    NuboMutexGuard guard(&m_mutex);
    m_running = false;
    startNewLogTaskIfNeed();
}

void InnerLogTaskManager::onPerformCanceled()
{
    NuboMutexGuard guard(&m_mutex);
    m_running = false;
    if (!NuboTask::m_abort) {
        startNewLogTaskIfNeed();
    }
}

void InnerLogTaskManager::setWriter(std::shared_ptr<NuboLogTask::ILogWrite> writer)
{
    NuboMutexGuard guard(&m_mutex);
    m_writer = std::move(writer);
}

void InnerLogTaskManager::startNewLogTaskIfNeed()
{
    if (m_running || m_queue.empty()) {
        return;
    }
    m_running = true;
    NuboThreadPoolManager::instance()->start(
        new NuboLogTask(std::make_shared<InnerLogTaskManager::PerformOnceCheckerImpl>()));
}
