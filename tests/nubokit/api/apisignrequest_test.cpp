// The callback forms of signed requests against the emulator: where the task runs and reports, refused
// arguments, cancels, and failures of the caller's own success handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apisignrequest.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/session/session.h"
#include "support/nubotasktest.h"

#include "apitestsupport.h"

using apitest::ATTEMPTS_PATH;
using apitest::TestApi;
using nubotasktest::Heard;
using nubotasktest::RecordingAdapter;

namespace {

// Gives the tests unsigned GET builders for the path that succeed answers.
class ApiSignRequestTest : public apitest::EmulatorTest {
protected:
    std::unique_ptr<SignReqBuilder> attemptsBuilder(TestApi& api)
    {
        std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
        builder->addPath(ATTEMPTS_PATH);
        return builder;
    }
};

// Throws from its success handler, as a caller's callback or a record parser might.
class ThrowingAdapter : public RecordingAdapter {
public:
    using RecordingAdapter::RecordingAdapter;
    // The three values must come back in the failure text as code 7, result "Broken" and message
    // "handler".
    void onSuccessed(const JsonQtValue&) override { throw NuboResultException("Broken", "handler", 7); }
};

} // namespace

// The result is read straight after execute without waiting, so the test fails if the callback
// runs any later than the call.
TEST_F(ApiSignRequestTest, ACallbackThatIsNotAsynchronousHasRunOnTheCallersThreadWhenExecuteReturns)
{
    succeed("account");
    TestApi api(emulator->url("account"));
    auto heard = std::make_shared<Heard>();
    std::unique_ptr<SignReqBuilder> builder = attemptsBuilder(api);
    // The adapter is handed over and not deleted here. What it hears lies in the shared Heard,
    // which the test can still read afterwards.
    api.execute(*builder, new RecordingAdapter(heard, false));
    EXPECT_EQ((std::vector<std::string>{"success"}), heard->snapshot());
    EXPECT_EQ(std::this_thread::get_id(), heard->thread);
    // Built without a session: signed with the empty pair, which adds no signature.
    const testsupport::RecordedRequest received = emulator->requests("account").at(0);
    // header gives a null pointer for a header that was not sent.
    EXPECT_EQ(nullptr, received.header("Authorization"));
    EXPECT_NE(nullptr, received.header("Date"));
}

TEST_F(ApiSignRequestTest, AnAsynchronousCallbackHearsFromAPoolThread)
{
    succeed("kwel");
    TestApi api(emulator->url("kwel"), nubokit::TASK_TYPE_KWEL);
    auto heard = std::make_shared<Heard>();
    std::unique_ptr<SignReqBuilder> builder = attemptsBuilder(api);
    api.execute(*builder, true, new RecordingAdapter(heard, true));
    // The pool task may still be running at this point, so it must not depend on the builder.
    builder.reset();
    // Nothing may be read before this wait ends, as the callback runs on another thread.
    ASSERT_TRUE(heard->count.waitAtLeast(1));
    EXPECT_EQ((std::vector<std::string>{"success"}), heard->snapshot());
    EXPECT_NE(std::this_thread::get_id(), heard->thread);
}

// The refusal is reported the way a server's failure would be: on this thread for an inline
// callback, on another for an asynchronous one.
TEST_F(ApiSignRequestTest, ARefusedPathSegmentSendsNothingAndFailsUnderTheUsualThreadingRule)
{
    TestApi api(emulator->url("account"));
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "inline");
        auto heard = std::make_shared<Heard>();
        std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
        // The bad segment does not throw here. It surfaces in execute, which can report it to the
        // callback or, in the blocking form, throw it.
        builder->addPath("/api/files/").addPathSegment("fileId", "..");
        api.execute(*builder, new RecordingAdapter(heard, async));
        ASSERT_TRUE(heard->count.waitAtLeast(1));
        const std::vector<std::string> calls = heard->snapshot();
        ASSERT_EQ(1u, calls.size());
        // Code 0 shows that no HTTP status was involved. Only the start of the text is fixed, but
        // the message must name the argument.
        EXPECT_EQ(0u, calls[0].find("failed:0|InvalidArgument|")) << calls[0];
        EXPECT_NE(std::string::npos, calls[0].find("fileId")) << calls[0];
        // One check for both passes: the thread ids must differ exactly when the callback is
        // asynchronous.
        EXPECT_EQ(async, std::this_thread::get_id() != heard->thread);
    }

    // The blocking form throws it.
    std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
    // An empty segment is refused like "..".
    builder->addPath("/api/files/").addPathSegment("fileId", "");
    JsonQtDoc doc;
    try {
        api.execute(*builder, doc);
        FAIL() << "sent";
    } catch (const NuboResultException& e) {
        EXPECT_STREQ("InvalidArgument", e.getResult());
        EXPECT_EQ(0, e.getCode());
    }
    // Covers the inline, the asynchronous and the blocking call together.
    EXPECT_TRUE(emulator->requests().empty());
}

TEST_F(ApiSignRequestTest, ACancelledCallbackHearsNothingAndNothingIsSent)
{
    succeed("account");
    TestApi api(emulator->url("account"));
    auto heard = std::make_shared<Heard>();
    std::unique_ptr<SignReqBuilder> builder = attemptsBuilder(api);
    // The last argument makes the adapter report itself as cancelled from the start. It is not
    // asynchronous, so an empty record right after execute means silence and not a callback still
    // to come.
    api.execute(*builder, new RecordingAdapter(heard, false, true));
    EXPECT_TRUE(heard->snapshot().empty());
    EXPECT_TRUE(emulator->requests("account").empty());
}

TEST_F(ApiSignRequestTest, AFailureOfTheSuccessHandlerReachesItsOnFailed)
{
    succeed("account");
    TestApi api(emulator->url("account"));
    auto heard = std::make_shared<Heard>();
    std::unique_ptr<SignReqBuilder> builder = attemptsBuilder(api);
    api.execute(*builder, new ThrowingAdapter(heard, false));
    // The request itself succeeded, yet the callback gets exactly one failure, built from the
    // exception its own handler threw.
    EXPECT_EQ((std::vector<std::string>{"failed:7|Broken|handler"}), heard->snapshot());
}

// Only builders are inspected here; no request is sent.
TEST_F(ApiSignRequestTest, BuildersCarryTheSessionsKeyPairOrNone)
{
    TestApi api(emulator->url("account"));
    const nubokit::Session session("AK-1", "SK-1", "sid-1", "1");
    EXPECT_EQ("AK-1", api.createReqBuilder(SignReqBuilder::GET, &session)->getKeyPair().getAccessId());
    // A null session gives an empty key pair, so the access id can be read without a check.
    EXPECT_EQ("", api.createReqBuilder(SignReqBuilder::GET, nullptr)->getKeyPair().getAccessId());
    // The type that a TestApi built from a URL alone has; another is passed as the second
    // argument.
    EXPECT_EQ(nubokit::TASK_TYPE_ACCOUNT, api.taskType());
}
