// What every v3 operation shares, tried once on a few of them against the emulator: where the callback
// runs, callbacks that are gone, cancelled or throwing, empty replies, and servers read at every call.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3corpapi.h"
#include "nubokit/api/kwel/v3/kwelv3fileapi.h"
#include "nubokit/api/kwel/v3/kwelv3historyapi.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubokittest.h"

#include "kwelv3test.h"

using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// Records every call as one line, and what the test asks of it: to be cancelled, or to throw from its
// success handler.
template <typename Base> class Probe : public Base {
public:
    // The three flags are set here and never change, so isCanceled and isAsync read them without
    // the lock. The recorded calls and the thread do change, possibly on a pool thread, and are
    // touched only under the lock.
    Probe(bool async, bool canceled, bool throwing) : m_async(async), m_canceled(canceled), m_throwing(throwing) {}
    bool isCanceled() override { return m_canceled; }
    bool isAsync() override { return m_async; }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        // Code, result and message are joined with bars, so a failure without a result shows two
        // bars in a row, as in "failed:200||{}".
        record("failed:" + std::to_string(code) + "|" + result + "|" + message);
    }

    std::vector<std::string> calls()
    {
        // The list is copied while the lock is held, so the caller can go through it even if
        // another call is recorded meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // The thread of the last call.
    std::thread::id thread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

protected:
    void succeeded()
    {
        // The call is recorded before the throw. A throwing probe thus shows "success" first, and
        // whatever the task reports about the throw comes after it.
        record("success");
        if (m_throwing) {
            throw std::runtime_error("the caller's own failure");
        }
    }

private:
    void record(const std::string& call)
    {
        // One lock covers the line and the thread id, so the id belongs to the line added last.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        m_thread = std::this_thread::get_id();
    }

    bool m_async;
    bool m_canceled;
    bool m_throwing;
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    // Until a first call is recorded this is the id of no thread, which differs from that of any
    // running thread. The tests therefore check the calls as well as the thread.
    std::thread::id m_thread;
};

// The value of the record is ignored; what counts is that the success handler ran, how often and
// where.
class FileProbe : public Probe<nk::INuboCallback<nk::FileInfoV3>> {
public:
    using Probe::Probe;
    void onSuccessed(const nk::FileInfoV3&) override { succeeded(); }
};

class VoidProbe : public Probe<nk::INuboCallbackVoid> {
public:
    using Probe::Probe;
    void onSuccessed() override { succeeded(); }
};

std::string userIdOf(const nk::CorpMemberInfo& member)
{
    return std::to_string(member.userid);
}
std::string versionOf(const nk::FileHistoryInfo& entry)
{
    return entry.id;
}

class KwelV3FrameTest : public KwelV3Test {
protected:
    // Pool tasks are waited for before the base fixture is taken down, so none is still running
    // while its parts go away.
    void TearDown() override
    {
        NuboThreadPoolManager::instance()->waitForDone();
        KwelV3Test::TearDown();
    }

    // Makes one record read and returns everything its callback heard. Waiting for the pool makes
    // the answer complete in both modes, and the local shared pointer keeps the probe alive until
    // that wait is over.
    std::vector<std::string> fileInfoHeard(bool async, bool canceled, bool throwing)
    {
        auto probe = std::make_shared<FileProbe>(async, canceled, throwing);
        files.getFileInfo(ada, GROUP, FILE_ID, probe);
        NuboThreadPoolManager::instance()->waitForDone();
        return probe->calls();
    }

    // The same for an operation whose success carries no record. The probe is never cancelled
    // here, since cancelling is tried with the record read.
    std::vector<std::string> deleteHeard(bool async, bool throwing)
    {
        auto probe = std::make_shared<VoidProbe>(async, false, throwing);
        files.deleteFile(ada, GROUP, FILE_ID, probe);
        NuboThreadPoolManager::instance()->waitForDone();
        return probe->calls();
    }

    KwelV3FileApi files;
};

} // namespace

TEST_F(KwelV3FrameTest, AnInlineCallbackHasHeardOnReturnAPoolOneHearsFromAPoolThread)
{
    // Taken before any call, to compare with the thread on which each probe was last called.
    const std::thread::id caller = std::this_thread::get_id();
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "on the pool" : "inline");
        auto record = std::make_shared<FileProbe>(async, false, false);
        auto bare = std::make_shared<VoidProbe>(async, false, false);
        files.getFileInfo(ada, GROUP, FILE_ID, record);
        files.deleteFile(ada, GROUP, FILE_ID, bare);
        // Only the inline callbacks can be checked before the wait. Those on the pool may or may
        // not have been called by now, so looking at them here would make the result depend on
        // timing.
        if (!async) {
            EXPECT_EQ(std::vector<std::string>{"success"}, record->calls());
            EXPECT_EQ(std::vector<std::string>{"success"}, bare->calls());
        }
        // After the wait both modes must show exactly one success; for the inline mode this
        // repeats the check and so proves that nothing was called a second time.
        NuboThreadPoolManager::instance()->waitForDone();
        EXPECT_EQ(std::vector<std::string>{"success"}, record->calls());
        EXPECT_EQ(std::vector<std::string>{"success"}, bare->calls());
        // One comparison serves both modes: inline expects the caller's own thread, so the right
        // side must be false, and the pool expects another thread, so it must be true.
        EXPECT_EQ(async, record->thread() != caller);
        EXPECT_EQ(async, bare->thread() != caller);
    }
}

TEST_F(KwelV3FrameTest, AGoneCallbackIsStillSentAndACancelledOneIsNot)
{
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "on the pool" : "inline");
        // The emulator keeps its requests across the rounds of the loop, so they are cleared
        // before each count.
        emulator->clearRequests();
        // The weak pointer is declared outside the block and the only shared pointer inside it. At
        // the closing brace the probe is destroyed, and the call below gets a callback that has
        // already expired.
        std::weak_ptr<FileProbe> gone;
        {
            auto probe = std::make_shared<FileProbe>(async, false, false);
            gone = probe;
        }
        files.getFileInfo(ada, GROUP, FILE_ID, gone);
        NuboThreadPoolManager::instance()->waitForDone();
        EXPECT_EQ(1u, emulator->requests("kwel").size()) << "a callback gone before the call: sent, nobody hears";

        emulator->clearRequests();
        // A cancelled probe hears nothing at all, not even a failure, and the next line shows that
        // the request was not sent either.
        EXPECT_TRUE(fileInfoHeard(async, true, false).empty());
        EXPECT_TRUE(emulator->requests("kwel").empty()) << "cancelled: nothing sent";
    }
}

TEST_F(KwelV3FrameTest, ACallerWhoseSuccessHandlerThrowsHearsOneFailure)
{
    // The beginning of the file record as it appears in the failure message. It stops after the
    // creator's id, because only this much is compared.
    const std::string reply = R"({"creator":{"avatar":"https://kwel.localhost/avatar/100001.png","id":100001,)";
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "on the pool" : "inline");
        const std::vector<std::string> parsed = fileInfoHeard(async, false, true);
        // The size is asserted, not just expected, because the next lines index the list and would
        // read past its end if a call were missing.
        ASSERT_EQ(2u, parsed.size());
        EXPECT_EQ("success", parsed[0]);
        // Position 0 means that the message starts with this text. The failure has code 200
        // because the server did answer; what went wrong came after the reply, in the caller's own
        // handler.
        EXPECT_EQ(0u, parsed[1].find("failed:200||" + reply)) << parsed[1];

        // A bare success reads no reply: the task reports the throw, and the process goes on.
        const std::vector<std::string> bare = deleteHeard(async, true);
        ASSERT_EQ(2u, bare.size());
        EXPECT_EQ("success", bare[0]);
        // Here the code is 0 and the message is the text of the exception, unlike the record read,
        // which reports code 200 and the reply.
        EXPECT_EQ("failed:0||the caller's own failure", bare[1]);
    }
}

TEST_F(KwelV3FrameTest, AnEmptyOrNullReplyFailsARecordAndSatisfiesABareSuccess)
{
    // No body and the JSON null are treated alike. An operation that needs a record fails with
    // "{}" as its text, while a delete needs nothing from the reply and succeeds.
    for (const char* body : {"", "null"}) {
        SCOPED_TRACE(std::string("\"") + body + "\"");
        // The path must match the one the operation calls: 300001 is the group and 200001 the
        // file. The delete goes to a batch address without the file id, so its reply is set
        // separately.
        answerWith("kwel", "/api/v3/groups/300001/files/200001", body);
        EXPECT_EQ(std::vector<std::string>{"failed:200||{}"}, fileInfoHeard(false, false, false));
        answerWith("kwel", "/api/v3/groups/300001/files/batch/delete", body);
        EXPECT_EQ(std::vector<std::string>{"success"}, deleteHeard(false, false));
    }
}

TEST_F(KwelV3FrameTest, TheServersAreReadAtEveryCall)
{
    // The two families use different servers, the document service and the drive. Each call is
    // prepared once and run twice, so the same API objects are used before and after the settings
    // change; an address remembered from the first run would show up in the second.
    KwelV3CorpApi corp;
    KwelV3HistoryApi history;
    const auto members = list(userIdOf, [&](auto cb) { corp.getCompanyMemberInfoList(ada, "42", cb); });
    const auto versions =
        list(versionOf, [&](auto cb) { history.getFileHistories(ada, FILE_ID, "", nullptr, nullptr, cb); });

    emulator->clearRequests();
    EXPECT_EQ("ok:100002,100005", members());
    EXPECT_EQ("ok:500002,500001", versions());
    // One request on each server fixes the starting point: the members are asked from "kwel" and
    // the versions from "drive".
    EXPECT_EQ(1u, emulator->requests("kwel").size());
    EXPECT_EQ(1u, emulator->requests("drive").size());

    // The document service moves to the international host; the drive to a host without the histories.
    auto context = std::make_shared<nubokittest::KwelServer>(emulator->url("kwelI18n"));
    // The drive now points at the host that answered for the members before. Members and versions
    // thus both move, and a request to the wrong place shows up in the counts below.
    context->drive = emulator->url("kwel");
    NuboConfig::instance()->setKwelContext(context);
    emulator->clearRequests();
    EXPECT_EQ("ok:100002,100005", members());
    // Only the start of the failure is compared, so the text of the 404 answer does not matter.
    EXPECT_EQ(0u, versions().find("failed:404")) << "the history family follows the drive setting";
    context.reset();
    EXPECT_EQ(1u, emulator->requests("kwelI18n").size());
    // Asserted because the next line reads the first request. Its target has no query, since
    // neither a group nor a page was given.
    ASSERT_EQ(1u, emulator->requests("kwel").size());
    EXPECT_EQ("/api/v3/files/200001/histories", emulator->requests("kwel")[0].target);
    EXPECT_TRUE(emulator->requests("drive").empty());
}
