// One task run on the test's thread: what its listener hears and which lines its echo leaves in the task
// log, read from the blocks that reach the log writer.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exception/nubohttpexception.h"
#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/task/nubotask.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubotasktest.h"

using nubotasktest::Counter;
using nubotasktest::FunctionTask;
using nubotasktest::Heard;
using nubotasktest::ScopedCapture;
using Texts = std::vector<std::string>;

namespace {

// A cancel query with a fixed answer. The task gets a plain pointer to it, so it has to outlive
// the task's run.
class FixedRooter : public nubokit::ICancelRooter {
public:
    explicit FixedRooter(bool canceled) : m_canceled(canceled) {}
    bool isCanceled() override { return m_canceled; }

private:
    bool m_canceled;
};

// Splits at each newline and drops it: "a\nb\n" gives "a" and "b", and an empty block gives no
// lines.
Texts linesOf(const std::string& block)
{
    Texts lines;
    size_t begin = 0;
    while (begin < block.size()) {
        const size_t end = block.find('\n', begin);
        lines.push_back(block.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The lines between the frame and "time waited:", which every standard echo writes first.
Texts taskLines(const std::string& block)
{
    Texts lines = linesOf(block);
    // A block has at least four lines: the frame, the waiting time and two closing ones. With
    // fewer, the two iterators below would cross, so the helper reports a failure and returns
    // nothing.
    if (lines.size() < 4) {
        ADD_FAILURE() << "not a task block: " << block;
        return Texts();
    }
    EXPECT_EQ(0u, lines[1].find("time waited:")) << lines[1];
    EXPECT_EQ("ms", lines[1].substr(lines[1].size() - 2));
    // Drops two lines at each end. A block of six lines leaves its third and fourth, and one of
    // exactly four leaves an empty list, as for a task that succeeds.
    return Texts(lines.begin() + 2, lines.end() - 2);
}

// Builds the opening of a task's block, such as "-->task [7](task_kwel)". Ids are not repeated
// from task to task, so a search for it finds one task's block only.
std::string frameOf(const NuboTask& task, const char* name)
{
    return "-->task [" + std::to_string(task.taskId()) + "](" + name + ")";
}

class NuboTaskTest : public ::testing::Test {
protected:
    // Clears the process-wide abort flag, which would otherwise cancel the tasks of the next test.
    void TearDown() override { NuboThreadPoolManager::instance()->prepare(); }

    ScopedCapture capture;
};

} // namespace

TEST_F(NuboTaskTest, IdsComeFromOneCounterInTheOrderTasksAreMade)
{
    auto heard = std::make_shared<Heard>();
    FunctionTask first(
        nubokit::TASK_TYPE_ACCOUNT, [] {}, heard);
    FunctionTask second(
        nubokit::TASK_TYPE_DOWNLOAD, [] {}, heard);
    // Holds only while no other task is made between the two, so nothing may be inserted there.
    EXPECT_EQ(first.taskId() + 1, second.taskId());
    EXPECT_EQ(nubokit::TASK_SUB_TYPE_NONE, second.taskSubType());
}

TEST_F(NuboTaskTest, OutcomesReachTheListenerAndTheLog)
{
    // Each case gives the work, the two ways to cancel, and what must come of it in two places.
    // The two differ: a server's error reply and a transport failure reach the listener but leave
    // no line here, while a cancel leaves lines and the listener hears nothing.
    const struct {
        const char* name;
        std::function<void()> work;
        bool cancel;
        bool abort;
        Texts heard;
        Texts lines;
    } cases[] = {
        {"success", [] {}, false, false, {}, {}},
        {"cancelled by its query",
         [] { ADD_FAILURE() << "performed"; },
         true,
         false,
         {},
         {"on task cancel:-{", "result: canceled, message: task canceled}-"}},
        {"cancelled by closing",
         [] { ADD_FAILURE() << "performed"; },
         false,
         true,
         {},
         {"on task cancel:-{", "result: canceled, message: task canceled}-"}},
        {"plain failure",
         [] { throw NuboException("boom", 5); },
         false,
         false,
         {"failed:5||boom"},
         {"on task exception:-{", "code: 5, result:, message: boom", "}-"}},
        {"server's error reply: in the request dump, not here",
         [] { throw NuboResultException("Denied", "no", 400); },
         false,
         false,
         {"failed:400|Denied|no"},
         {}},
        {"transport failure",
         [] { throw NuboHttpException(NuboHttpException::CONNECT_FAILURE, CURLE_COULDNT_CONNECT, 0, "refused"); },
         false,
         false,
         {"failed:0||refused"},
         {}},
        {"exception outside the family",
         [] { throw std::runtime_error("oops"); },
         false,
         false,
         {"failed:0||oops"},
         {"on task exception:-{", "code: 0, result:, message: oops", "}-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is shared by the whole process, so it is raised just for this run and cleared
        // again right after it.
        NuboTask::m_abort = c.abort;
        auto heard = std::make_shared<Heard>();
        FixedRooter rooter(c.cancel);
        // The kind stays the same in every case, so the frame searched for below always names
        // "task_kwel".
        FunctionTask task(nubokit::TASK_TYPE_KWEL, c.work, heard, &rooter);
        task.run();
        if (c.abort) {
            NuboTask::m_abort = false;
            // A log task that started while the flag was set left the block queued; the next block takes it.
            NuboLogTask::execute(NuboLogTask::LogInfo{{"after closing\n"}});
        }
        EXPECT_EQ(c.heard, heard->snapshot());

        // The block is written whatever its level here (debug is set): the frame holds id and kind name.
        const std::string block = capture.writer->waitForBlock(frameOf(task, "task_kwel"));
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(c.lines, taskLines(block));
    }
}

TEST_F(NuboTaskTest, AtTheErrorLevelOnlyTasksWithAnErrorLineAreWritten)
{
    // Lowers the log to errors. The first task ends without an error line and must vanish; the
    // second throws and must be written.
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
    auto heard = std::make_shared<Heard>();
    FunctionTask quiet(
        nubokit::TASK_TYPE_ACCOUNT, [] {}, heard);
    quiet.run();
    FunctionTask failing(
        nubokit::TASK_TYPE_ACCOUNT, [] { throw NuboException("boom", 5); }, heard);
    failing.run();
    // Blocks of one thread arrive in order: the quiet one would have come first.
    ASSERT_FALSE(capture.writer->waitForBlock(frameOf(failing, "task_account")).empty());
    EXPECT_TRUE(capture.writer->blocksWith(frameOf(quiet, "task_account")).empty());
}

TEST_F(NuboTaskTest, AnInfoCollectTaskIsFilteredOutOfTheLog)
{
    auto heard = std::make_shared<Heard>();
    FunctionTask event(
        nubokit::TASK_TYPE_INFOCOLLECT, [] { throw NuboException("event refused", 1); }, heard);
    event.run();
    // A second task whose block does get through. Once it has arrived, the absence of the first
    // block means that it was filtered, not that it is late.
    FunctionTask marker(
        nubokit::TASK_TYPE_NOTICE, [] { throw NuboException("marker", 1); }, heard);
    marker.run();
    // The filter concerns the log alone; the listener still hears both failures.
    EXPECT_EQ((Texts{"failed:1||event refused", "failed:1||marker"}), heard->snapshot());
    // A notice task has no kind name of its own in the log, so its frame reads "task_unknown".
    ASSERT_FALSE(capture.writer->waitForBlock(frameOf(marker, "task_unknown")).empty());
    EXPECT_TRUE(capture.writer->blocksWith(frameOf(event, "task_infocollect")).empty());
}

TEST_F(NuboTaskTest, ACallbackThatThrowsNeverEndsAPoolThread)
{
    // One pool thread: the task after the throwing one runs on the same thread.
    NuboConfig::instance()->setMaxThreadCount(nubokit::INuboConfig::NUBOKIT_THREAD_UPLOAD, 1);
    NuboThreadPoolManager pools;
    // Asking for the pool makes it, with the one thread configured above. A pool keeps the size it
    // was made with, so the setting can go back to 8 right away.
    ASSERT_EQ(1, pools.threadPoolBy(NuboThreadPoolManager::POOL_UPLOAD)->maxThreadCount());
    NuboConfig::instance()->setMaxThreadCount(nubokit::INuboConfig::NUBOKIT_THREAD_UPLOAD, 8);

    class ThrowingListener : public INuboTaskListener {
    public:
        void onFailed(int, const std::string&, const std::string&) override { throw std::logic_error("in onFailed"); }
    };
    class Task : public NuboTask {
    public:
        Task() : NuboTask(nubokit::TASK_TYPE_UPLOAD, new ThrowingListener(), nullptr, new NuboTaskEcho()) {}
        void perform() override { throw NuboException("upload failed", 0); }
    };
    Task* throwing = new Task();
    // Taken before the start, because the pool deletes the task once it has run and its id could
    // no longer be read.
    const std::string frame = frameOf(*throwing, "task_upload");
    pools.start(throwing);

    auto heard = std::make_shared<Heard>();
    Counter destroyed;
    pools.start(new FunctionTask(
        nubokit::TASK_TYPE_UPLOAD, [heard] { heard->record("ran"); }, heard, nullptr, &destroyed));
    // The second task shares the only thread, so its end proves that the thread survived the
    // exception and that the first task is finished.
    ASSERT_TRUE(destroyed.waitAtLeast(1));
    EXPECT_EQ((Texts{"ran"}), heard->snapshot());

    // The thrown task still closed its block, with what was thrown.
    const Texts lines = taskLines(capture.writer->waitForBlock(frame));
    // The block names the exception from onFailed, not the "upload failed" that perform() threw
    // first.
    EXPECT_EQ((Texts{"on task fail:-{", "result:unknown, message: in onFailed", "}-"}), lines);
}

// A caller whose onSuccessed throws hears onFailed; when that throws too, the task's own failure report must
// not reach the caller a second time.
TEST_F(NuboTaskTest, ACallerWhoseSuccessAndFailureBothThrowHearsOneFailure)
{
    class Caller : public nubokit::INuboCallback<std::string> {
    public:
        bool isCanceled() override { return false; }
        bool isAsync() override { return true; }
        void onSuccessed(const std::string& text) override
        {
            heard->record("ok:" + text);
            throw std::runtime_error("in onSuccessed");
        }
        // Records before it throws, so a second report would show up as another entry.
        void onFailed(int code, const std::string&, const std::string& message) override
        {
            heard->record("failed:" + std::to_string(code) + "|" + message);
            throw std::runtime_error("in onFailed");
        }
        std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    };
    using Getter = std::string (*)(const JsonQtValue&, const char*);
    using Adapter = ApiTaskJsonResult<std::string, JsonResultParser<Getter, std::string>>;
    class ReplyTask : public NuboTask {
    public:
        // The one adapter serves as both listener and cancel query.
        explicit ReplyTask(Adapter* adapter) : NuboTask(nubokit::TASK_TYPE_KWEL, adapter, adapter, new NuboTaskEcho())
        {}
        void perform() override
        {
            JsonQtDoc reply;
            reply.parse(std::string(R"({"name":"n"})"));
            // The cast is valid because the constructor accepts nothing but an Adapter. The
            // adapter takes "n" out of the reply and calls the caller, whose exception starts the
            // chain under test.
            static_cast<Adapter*>(taskListener())->onSuccessed(reply);
        }
    };

    auto caller = std::make_shared<Caller>();
    NuboThreadPoolManager pools;
    Counter destroyed;
    pools.start(new ReplyTask(
        new Adapter(caller, JsonResultParser<Getter, std::string>("name", static_cast<Getter>(nubokit::optString)))));
    pools.start(new FunctionTask(
        nubokit::TASK_TYPE_KWEL, [] {}, std::make_shared<Heard>(), nullptr, &destroyed));
    ASSERT_TRUE(destroyed.waitAtLeast(1));
    // This pool has several threads, so the second task may end before the first. Only after
    // waiting for all of them is the caller's record complete.
    pools.waitForDone();
    // One success and one failure, in that order. The failure carries code 200 and the reply's
    // text, so it is the adapter's report; one from the task itself would be a third entry.
    EXPECT_EQ((Texts{"ok:n", R"(failed:200|{"name":"n"})"}), caller->heard->snapshot());
}
