// The attempt loop over a scripted attempt: which outcomes move on, what the strategy and the listener
// hear, and where a cancel stops the loop. Attempts against the emulator are in
// tests/nubokit/api/apirequest_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "exception/nubohttpexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/strategy/retryexecutor.h"
#include "nubokit/strategy/retrystrategy.h"

namespace {

using Texts = std::vector<std::string>;

// Records the hooks; the targets are never reported to the address lists.
class RecordingStrategy : public RetryStrategy {
public:
    explicit RecordingStrategy(Texts candidates) : RetryStrategy(IPStrategy::TYPE), m_candidates(std::move(candidates))
    {}
    // The caller owns the returned walker. It goes over this object's own list, duplicates
    // included.
    RsSniffer* sniffer() override { return new IpItr(m_candidates.begin(), m_candidates.end(), type()); }
    void onRetrySucceed(const RsSniffer& sniffer) override { events.push_back("ok " + sniffer.knife()); }
    // Only the target is kept; which error ended an attempt is checked through the exception that
    // run() throws.
    void onRetryFail(const RsSniffer& sniffer, const NuboException& e) override
    {
        events.push_back("fail " + sniffer.knife());
    }

    Texts events;

private:
    Texts m_candidates;
};

// Each attempt calls `attempt` with its number; the listener's calls are recorded in `events`.
class ScriptedExecutor : public RetryExecutor, public IExecutorListener {
public:
    // The executor registers itself as its listener, so a test needs one object for both roles and
    // finds the calls in a single ordered list.
    ScriptedExecutor(nubokit::ICancelRooter* rooter, std::function<void(int)> attempt)
        : RetryExecutor(rooter), m_attempt(std::move(attempt))
    {
        setListener(this);
    }

    Response execute(Request& request, JsonQtDoc& doc) override
    {
        // The count goes up before the script is called, so an attempt that throws is counted too.
        // It is kept apart from the number the loop hands to the listener. A script that returns
        // makes the attempt a success.
        m_attempt(m_count++);
        return Response();
    }
    void beforeExecute(const RsSniffer& sniffer, const Request& request, int attempt) override
    {
        events.push_back("before " + std::to_string(attempt) + " " + sniffer.knife());
    }
    void afterExecute(const RsSniffer& sniffer, const Request& request, const NuboException* error,
                      int attempt) override
    {
        // The error pointer is null after a successful attempt, so it must be tested before use.
        events.push_back("after " + std::to_string(attempt) + (error ? " failed" : " ok"));
    }

    Texts events;

private:
    std::function<void(int)> m_attempt;
    int m_count = 0;
};

// A plain flag that a test can turn before the run or from within an attempt.
class SwitchRooter : public nubokit::ICancelRooter {
public:
    bool isCanceled() override { return canceled; }
    bool canceled = false;
};

// A failure that may be retried, so a run that stops after it while targets remain was stopped by
// something else.
NuboHttpException transportFailure()
{
    return NuboHttpException(NuboHttpException::TRANSFER_FAILURE, CURLE_RECV_ERROR, 0, "reset");
}

// The first name stands twice, in the shape an address strategy gives its list: the first target,
// then the whole list. Three entries allow three attempts at most.
const Texts CANDIDATES = {"drive.kwel.localhost", "drive.kwel.localhost", "127.0.0.3"};

} // namespace

TEST(RetryExecutor, AFirstAttemptThatSucceeds)
{
    RecordingStrategy strategy(CANDIDATES);
    ScriptedExecutor executor(nullptr, [](int) {});
    Request request("executor");
    request.url("https://drive.kwel.localhost/x");
    JsonQtDoc doc;
    executor.run(&strategy, request, doc);
    // One attempt is made although three targets are there, and success is reported to the
    // strategy once, with the target that worked.
    EXPECT_EQ((Texts{"before 0 drive.kwel.localhost", "after 0 ok"}), executor.events);
    EXPECT_EQ((Texts{"ok drive.kwel.localhost"}), strategy.events);
    EXPECT_EQ(0, request.getNonHttpInfo().retryTimes);
}

TEST(RetryExecutor, OnlyRetryableFailuresMoveOnAndTheLastOneIsThrown)
{
    RecordingStrategy strategy(CANDIDATES);
    ScriptedExecutor executor(nullptr, [](int attempt) {
        // The attempt number travels as the error code, so the code 2 caught below proves that the
        // third failure was thrown and not the first.
        throw NuboHttpException(NuboHttpException::TRANSFER_FAILURE, CURLE_RECV_ERROR, attempt, "reset");
    });
    Request request("executor");
    request.url("https://drive.kwel.localhost/x");
    JsonQtDoc doc;
    try {
        executor.run(&strategy, request, doc);
        FAIL() << "no failure";
    } catch (const NuboHttpException& e) {
        EXPECT_EQ(2, e.getCode());
    }
    EXPECT_EQ((Texts{"fail drive.kwel.localhost", "fail drive.kwel.localhost", "fail 127.0.0.3"}), strategy.events);
    EXPECT_EQ((Texts{"before 0 drive.kwel.localhost", "after 0 failed", "before 1 drive.kwel.localhost",
                     "after 1 failed", "before 2 127.0.0.3", "after 2 failed"}),
              executor.events);
    // The value is the number of repeats, not of attempts: three attempts give 2, and a first
    // success gives 0.
    EXPECT_EQ(2, request.getNonHttpInfo().retryTimes);

    // A failure that may not be retried ends the run although targets remain; the same type goes on.
    RecordingStrategy once(CANDIDATES);
    // This exception is an answer from the server and not a broken transfer, so another address is
    // not tried.
    ScriptedExecutor refused(nullptr, [](int) { throw NuboResultException("Denied", "no", 400); });
    EXPECT_THROW(refused.run(&once, request, doc), NuboResultException);
    EXPECT_EQ((Texts{"fail drive.kwel.localhost"}), once.events);
}

TEST(RetryExecutor, ACancelIsAskedBeforeTheFirstAttemptAndAfterEachFailure)
{
    Request request("executor");
    request.url("https://drive.kwel.localhost/x");
    JsonQtDoc doc;

    SwitchRooter already;
    already.canceled = true;
    RecordingStrategy untouched(CANDIDATES);
    ScriptedExecutor never(&already, [](int) { ADD_FAILURE() << "an attempt ran"; });
    // With no attempt made there is no failure to pass on, so run() throws an exception of its own
    // with code 0.
    try {
        never.run(&untouched, request, doc);
        FAIL() << "no failure";
    } catch (const NuboException& e) {
        EXPECT_STREQ("retry strategy failed", e.what());
        EXPECT_EQ(0, e.getCode());
    }
    // Neither the listener nor the strategy hears of a run that was cancelled before it began.
    EXPECT_TRUE(never.events.empty());
    EXPECT_TRUE(untouched.events.empty());

    // Cancelled while attempt 0 runs, which then fails retryably: its own failure ends the run.
    SwitchRooter during;
    RecordingStrategy strategy(CANDIDATES);
    // The flag is turned inside the attempt, so the check before the first attempt has already
    // passed and only the one after the failure can see it.
    ScriptedExecutor cancelled(&during, [&during](int) {
        during.canceled = true;
        throw transportFailure();
    });
    EXPECT_THROW(cancelled.run(&strategy, request, doc), NuboHttpException);
    // The failure is still reported to the strategy, but the two remaining targets are left alone.
    EXPECT_EQ((Texts{"fail drive.kwel.localhost"}), strategy.events);

    // No candidates: nothing is tried.
    RecordingStrategy empty({});
    ScriptedExecutor idle(nullptr, [](int) { ADD_FAILURE() << "an attempt ran"; });
    EXPECT_THROW(idle.run(&empty, request, doc), NuboException);
}

TEST(RetryExecutor, AnExceptionOutsideTheFamilyBecomesUnknownException)
{
    RecordingStrategy strategy(CANDIDATES);
    // std::runtime_error does not derive from NuboException, so it reaches the loop as a foreign
    // type.
    ScriptedExecutor executor(nullptr, [](int) { throw std::runtime_error("boom"); });
    Request request("executor");
    request.url("https://drive.kwel.localhost/x");
    JsonQtDoc doc;
    try {
        executor.run(&strategy, request, doc);
        FAIL() << "no failure";
    } catch (const NuboException& e) {
        // The original text "boom" does not appear in the exception the caller sees.
        EXPECT_STREQ("unknown exception.", e.what());
        EXPECT_EQ(0, e.getCode());
    }
    // A foreign exception says nothing about the address, and the strategy is not told of a failed
    // target. The loop also ends at once, with two targets left.
    EXPECT_TRUE(strategy.events.empty());
    // A listener must not count on a pair of calls: here "before" has no matching "after".
    EXPECT_EQ((Texts{"before 0 drive.kwel.localhost"}), executor.events);
}
