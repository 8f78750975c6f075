// Returns from main while an SDK pool thread is still writing the task log, without NuboModule::unInit, as
// an application that exits without closing the SDK does:
//   nubokit_exit_probe <SDK folder>
// The module is made first. The log task is held inside its write until the statics made after the module
// have been destroyed, then goes on while the module's destructor drains the pools: whatever it uses must
// outlive the pools, Qt's own globals too (Qt destroys each at exit in the reverse order of its making).
// Prints nothing; exit status 0.

#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokitmodule.h"

#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

namespace {

// Never destroyed: both are used while the process exits.
std::promise<void>* const entered = new std::promise<void>;
std::promise<void>* const gate = new std::promise<void>;

// The default writer, held at its first pass until the gate opens; it reads a server address as a request
// on a pool thread would.
class GatedWriter : public DefaultLogWriter {
public:
    void writeLogs(const std::vector<NuboLogTask::LogInfo>& batches) override
    {
        if (!m_held) {
            m_held = true;
            std::shared_future<void> open = gate->get_future().share();
            entered->set_value();
            open.wait();
        }
        NuboConfig::instance()->getKwelServer();
        DefaultLogWriter::writeLogs(batches);
    }

private:
    bool m_held = false;
};

const char* const RULE_CATEGORY = "ostrel.exitprobe";

// Made after the module and before everything below, so destroyed after them and before the module. The log
// task's first use of a log category needs Qt's logging registry: a category made now must still find it,
// with the rule that main set after this opener was made.
struct GateOpener {
    ~GateOpener()
    {
        const QLoggingCategory category(RULE_CATEGORY);
        if (category.isDebugEnabled()) {
            std::fputs("Qt's logging registry is gone before the SDK module\n", stderr);
        }
        gate->set_value();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    GetNuboModule();
    static GateOpener opener;
    QLoggingCategory::setFilterRules(QString::fromLatin1(RULE_CATEGORY) + QStringLiteral(".debug=false"));
    NuboConfig::instance()->setNubokitFolder(argv[1]);
    NuboConfig::instance()->getKwelServer();
    NuboLogTask::setLogWrite(std::make_shared<GatedWriter>());
    // A block outside any task is queued at once for a log task on the pool.
    NuboTaskLog::onTaskDetail("a line of the exit probe", nubokit::NUBOTASK_LOG_ERR);
    NuboTaskLog::onTaskDetailDone();
    if (entered->get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        return 3;
    }
    return 0;
}
