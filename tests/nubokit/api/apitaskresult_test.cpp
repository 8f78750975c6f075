/*
 * Exercises the adapters between an API task and the caller's callback. A parsed reply goes
 * through a reader and the value reaches onSuccessed; when the reader throws, the caller gets
 * onFailed with code 200 and the reply text instead. Recording callbacks collect what the caller
 * hears, and since the adapters hold them only weakly, a test keeps its callback alive for as long
 * as it wants to hear anything. The tests call the adapters directly, so no request is sent, and
 * the later ones combine the readers with different getters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/account/privilegeinfo.h"

namespace {

// Records every call the SDK makes into it.
template <typename T> class RecordingCallback : public nubokit::INuboCallback<T> {
public:
    bool isCanceled() override { return canceled; }
    void onSuccessed(const T& value) override
    {
        // The value is stored before the throw, so a test can see both the success and the failure
        // that follows it.
        successes.push_back(value);
        if (throwOnSuccess) {
            throw std::runtime_error("caller failed");
        }
    }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        failures.push_back({code, result, msg});
    }
    bool isAsync() override { return async; }

    struct Failure {
        int code;
        std::string result;
        std::string msg;
    };
    // The defaults describe a live, asynchronous caller; a test changes them before it builds its
    // adapter.
    bool canceled = false;
    bool async = true;
    bool throwOnSuccess = false;
    std::vector<T> successes;
    std::vector<Failure> failures;
};

// Only counts, and leaves isAsync to the base class so that a test can observe the inherited
// answer.
class RecordingVoidCallback : public nubokit::INuboCallbackVoid {
public:
    bool isCanceled() override { return false; }
    void onSuccessed() override { ++successes; }
    void onFailed(int, const std::string&, const std::string&) override { ++failures; }
    int successes = 0;
    int failures = 0;
};

// A record with one required member, read the way every record reads.
struct NamedRecord {
    std::string name;
    // getString throws when the key is missing or its value is not a string, which is how a bad
    // reply turns into a failure.
    static NamedRecord fromJsonObject(const JsonQtValue& json) { return {nubokit::getString(json, "name")}; }
};

struct Reply {
    // EXPECT rather than ASSERT, because a constructor cannot use the fatal macros. A Reply
    // written inside a call lives until the full expression ends, so its doc stays valid for the
    // whole onSuccessed call.
    explicit Reply(const std::string& text) { EXPECT_TRUE(doc.parse(text)) << text; }
    JsonQtDoc doc;
};

using StringGetter = std::function<std::string(const JsonQtValue&, const char*)>;
using Int64DefGetter = std::function<long long(const JsonQtValue&, const char*, long long)>;

} // namespace

TEST(ApiTaskJsonResultTest, AParsedReplyReachesTheCaller)
{
    auto callback = std::make_shared<RecordingCallback<std::string>>();
    // The reader is a type parameter: any callable that turns the parsed reply into the value type
    // will do.
    ApiTaskJsonResult<std::string, std::function<std::string(const JsonQtValue&)>> adapter(
        callback, [](const JsonQtValue& reply) { return nubokit::getString(reply, "name"); });

    adapter.onSuccessed(Reply(R"({"name":"a.txt"})").doc);

    ASSERT_EQ(1u, callback->successes.size());
    EXPECT_EQ("a.txt", callback->successes[0]);
    EXPECT_TRUE(callback->failures.empty());
}

TEST(ApiTaskJsonResultTest, AnUnparsableReplyIsCode200WithTheReplyTextSecretsMasked)
{
    struct Case {
        const char* name;
        const char* reply;
        const char* message;
    };
    // Three replies come back exactly as sent. In the masked one, secretkey and token inside an
    // array element and zorv_sid at the root each become three asterisks, while the structure
    // around them stays.
    const Case cases[] = {
        {"missing required key", R"({"other":1})", R"({"other":1})"},
        {"required key of the wrong kind", R"({"name":5})", R"({"name":5})"},
        {"secrets masked at any depth", R"({"a":[{"secretkey":"S","token":"T"}],"zorv_sid":"Z"})",
         R"({"a":[{"secretkey":"***","token":"***"}],"zorv_sid":"***"})"},
        {"array root", "[1,2]", "[1,2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto callback = std::make_shared<RecordingCallback<NamedRecord>>();
        ApiTaskResultFromJson<NamedRecord> adapter(callback);
        adapter.onSuccessed(Reply(c.reply).doc);
        EXPECT_TRUE(callback->successes.empty());
        // Fatal on purpose: the lines below index failures[0], which must exist.
        ASSERT_EQ(1u, callback->failures.size());
        EXPECT_EQ(200, callback->failures[0].code);
        // The reply text travels in msg; result stays empty because the failure comes from reading
        // the reply.
        EXPECT_EQ("", callback->failures[0].result);
        EXPECT_EQ(c.message, callback->failures[0].msg);
    }
}

TEST(ApiTaskJsonResultTest, ACallerThatThrowsInOnSuccessedHearsAFailureAfterTheSuccess)
{
    auto callback = std::make_shared<RecordingCallback<NamedRecord>>();
    // The reply itself is readable here. The exception starts in the caller's own onSuccessed,
    // passes back through the adapter and is handled like a reader failure, so msg holds the reply
    // text and not "caller failed".
    callback->throwOnSuccess = true;
    ApiTaskResultFromJson<NamedRecord> adapter(callback);
    adapter.onSuccessed(Reply(R"({"name":"n"})").doc);
    ASSERT_EQ(1u, callback->successes.size());
    ASSERT_EQ(1u, callback->failures.size());
    EXPECT_EQ(200, callback->failures[0].code);
    EXPECT_EQ(R"({"name":"n"})", callback->failures[0].msg);
}

TEST(ApiTaskResultTest, AGoneCallbackHearsNothingAndNothingIsParsed)
{
    int parses = 0;
    auto callback = std::make_shared<RecordingCallback<std::string>>();
    callback->async = false;
    callback->canceled = true;
    // The reader counts its runs, which shows whether a reply is parsed when nobody is left to
    // hear it.
    ApiTaskJsonResult<std::string, std::function<std::string(const JsonQtValue&)>> adapter(callback,
                                                                                           [&](const JsonQtValue&) {
                                                                                               ++parses;
                                                                                               return std::string("x");
                                                                                           });
    // While the callback lives, both answers are its own; the values differ from the defaults so
    // that a forwarded answer can be told from a fallback.
    EXPECT_FALSE(adapter.isTaskAsync());
    EXPECT_TRUE(adapter.isCanceled());

    std::weak_ptr<RecordingCallback<std::string>> watch = callback;
    callback.reset();
    // Expiry after the single reset proves that the adapter holds no owning reference; otherwise
    // the calls below would still reach the callback.
    ASSERT_TRUE(watch.expired());

    adapter.onSuccessed(Reply("{}").doc);
    adapter.onFailed(500, "r", "m");
    EXPECT_EQ(0, parses);
    // A task whose caller has gone still runs to its end.
    EXPECT_FALSE(adapter.isCanceled());
}

TEST(ApiTaskResultTest, ACallbackGoneBeforeTheAdapterLeavesTheTaskAsync)
{
    // Declared outside the block so that it outlives the only owner, which is destroyed at the
    // closing brace.
    std::weak_ptr<nubokit::INuboCallback<int>> gone;
    {
        auto callback = std::make_shared<RecordingCallback<int>>();
        callback->async = false;
        gone = callback;
    }
    ApiTaskResult<int> adapter(gone);
    // The callback would have answered false, but it can no longer be asked, so the adapter falls
    // back to true.
    EXPECT_TRUE(adapter.isTaskAsync());
    // Nobody can receive the value; the call just has to return normally.
    adapter.onSuccessed(1);

    auto voidCallback = std::make_shared<RecordingVoidCallback>();
    ApiTaskResultVoid voidAdapter(voidCallback);
    EXPECT_TRUE(voidAdapter.isTaskAsync()); // INuboCallbackVoid::isAsync defaults to true
}

TEST(ApiTaskResultTest, FailuresAndResultsPassUnchanged)
{
    auto callback = std::make_shared<RecordingCallback<int>>();
    ApiTaskResult<int> adapter(callback);
    INuboTaskListener* listener = &adapter; // the task reports through its listener part
    listener->onFailed(403, "AccessDenied", "denied");
    // A success after a failure is still handed on: the adapter passes each report along and does
    // not stop at the first.
    adapter.onSuccessed(42);
    ASSERT_EQ(1u, callback->failures.size());
    EXPECT_EQ(403, callback->failures[0].code);
    EXPECT_EQ("AccessDenied", callback->failures[0].result);
    EXPECT_EQ("denied", callback->failures[0].msg);
    EXPECT_EQ(std::vector<int>{42}, callback->successes);
}

TEST(ApiTaskResultVoidTest, AnyAcceptedReplyIsASuccess)
{
    auto callback = std::make_shared<RecordingVoidCallback>();
    ApiTaskResultVoid adapter(callback);
    // The content of the reply is not examined: "result":"error" counts as a success, and so does
    // a default-constructed value with no content.
    adapter.onSuccessed(Reply(R"({"result":"error"})").doc);
    adapter.onSuccessed(JsonQtValue());
    // Code 0 and empty texts still make a failure; which method is called decides, not the
    // arguments.
    adapter.onFailed(0, "", "");
    EXPECT_EQ(2, callback->successes);
    EXPECT_EQ(1, callback->failures);
}

TEST(JsonResultParserTest, SingleKeyParsersThroughTheAdapter)
{
    // Both string getters share one type, so the same parser can be tested with a getter that
    // throws on a missing key and one that does not.
    const StringGetter getString = [](const JsonQtValue& v, const char* key) { return nubokit::getString(v, key); };
    const StringGetter optString = [](const JsonQtValue& v, const char* key) { return nubokit::optString(v, key); };
    const Int64DefGetter optInt64 = [](const JsonQtValue& v, const char* key, long long def) {
        return nubokit::optInt64(v, key, def);
    };
    struct Case {
        const char* name;
        // A factory, because the adapters have different template arguments and each needs the
        // callback made for its own case. The caller owns the returned pointer.
        std::function<ApiTaskCallback<JsonQtValue>*(std::shared_ptr<RecordingCallback<bool>>)> adapter;
        const char* reply;
        // Either 1 or 0; with 0, value is not looked at and a failure is expected instead.
        int successes;
        bool value;
    };
    const Case cases[] = {
        {"getString equal",
         [&](auto cb) {
             // The braces build the parser from the key, the expected value and the getter.
             return new ApiTaskJsonResult<bool, JsonEQParser<StringGetter, std::string>>(cb,
                                                                                         {"result", "ok", getString});
         },
         R"({"result":"ok"})", 1, true},
        {"getString other value",
         [&](auto cb) {
             // The comparison is case-sensitive, and a mismatch is a successful false, not a
             // failure.
             return new ApiTaskJsonResult<bool, JsonEQParser<StringGetter, std::string>>(cb,
                                                                                         {"result", "ok", getString});
         },
         R"({"result":"OK"})", 1, false},
        {"getString missing key fails",
         [&](auto cb) {
             return new ApiTaskJsonResult<bool, JsonEQParser<StringGetter, std::string>>(cb,
                                                                                         {"result", "ok", getString});
         },
         R"({"other":"ok"})", 0, false},
        {"optString missing key is false",
         [&](auto cb) {
             return new ApiTaskJsonResult<bool, JsonEQParser<StringGetter, std::string>>(cb,
                                                                                         {"result", "ok", optString});
         },
         R"({"other":"ok"})", 1, false},
        {"default-value getter equal",
         [&](auto cb) {
             return new ApiTaskJsonResult<bool, JsonEQDefValParser<Int64DefGetter, long long>>(
                 cb, {"privilege", 1, optInt64});
         },
         R"({"privilege":1})", 1, true},
        {"default-value getter missing key reads 0",
         [&](auto cb) {
             // The expected value is 0 and the parser hands the getter 0 as its default, so an
             // absent key compares 0 with 0 and gives true.
             return new ApiTaskJsonResult<bool, JsonEQDefValParser<Int64DefGetter, long long>>(
                 cb, {"privilege", 0, optInt64});
         },
         R"({})", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto callback = std::make_shared<RecordingCallback<bool>>();
        // Takes ownership of what the factory allocated, so the adapter is freed at the end of
        // each round.
        std::unique_ptr<ApiTaskCallback<JsonQtValue>> adapter(c.adapter(callback));
        adapter->onSuccessed(Reply(c.reply).doc);
        ASSERT_EQ(size_t(c.successes), callback->successes.size());
        if (c.successes) {
            EXPECT_EQ(c.value, callback->successes[0]);
        } else {
            ASSERT_EQ(1u, callback->failures.size());
            EXPECT_EQ(200, callback->failures[0].code);
            EXPECT_EQ(c.reply, callback->failures[0].msg);
        }
    }
}

TEST(JsonResultParserTest, GetterFailuresBecomeJsonExceptionsWithTheReplyText)
{
    const JsonResultParser<StringGetter, std::string> parser(
        "name", [](const JsonQtValue& v, const char* key) { return nubokit::getString(v, key); });
    // The number under name makes getString fail; password is there to show that the exception
    // text is masked too.
    const Reply reply(R"({"name":3,"password":"p"})");
    try {
        parser(reply.doc);
        FAIL() << "no exception";
    } catch (const NuboJsonException& e) {
        EXPECT_STREQ(R"({"name":3,"password":"***"})", e.what());
    }
    // A NuboException passes unchanged.
    const JsonResultParser<StringGetter, std::string> throwing(
        "name", [](const JsonQtValue&, const char*) -> std::string { throw NuboResultException("r", "m", 7); });
    // Catching the derived type with its result and code intact shows that the parser did not wrap
    // it in a NuboJsonException.
    try {
        throwing(reply.doc);
        FAIL() << "no exception";
    } catch (const NuboResultException& e) {
        EXPECT_STREQ("r", e.getResult());
        EXPECT_EQ(7, e.getCode());
    }
    const JsonResultDefValParser<Int64DefGetter, long long> defaulted(
        "size", [](const JsonQtValue& v, const char* key, long long def) { return nubokit::optInt64(v, key, def); });
    // The reply has no size, so the getter returns the 0 that the parser passes as default.
    EXPECT_EQ(0, defaulted(reply.doc));
}

TEST(JsonResultParserTest, MemberPrivilegesAreReadForTheStoredTier)
{
    auto callback = std::make_shared<RecordingCallback<nubokit::MemberPrivilegeInfos>>();
    ApiTaskJsonResult<nubokit::MemberPrivilegeInfos, MemberJsonArgParser> adapter(callback, MemberJsonArgParser(20));
    // Both tiers get the same entry, which has no memberid: the 20 and 40 expected below come from
    // the tiers themselves.
    const std::string tier = R"({"user_space":1,"file_size_limit":2,"group_member_num":3,"user_free_group_num":4,)"
                             R"("corp_free_group_num":5})";
    adapter.onSuccessed(Reply(R"({"config":{"20":)" + tier + R"(,"40":)" + tier + "}}").doc);
    ASSERT_EQ(1u, callback->successes.size());
    EXPECT_EQ(20, callback->successes[0].current.memberid);
    EXPECT_EQ(40, callback->successes[0].next.memberid);
    EXPECT_EQ(5, callback->successes[0].top.corp_free_group_num);

    // The next tier's entry is missing.
    adapter.onSuccessed(Reply(R"({"config":{"20":)" + tier + "}}").doc);
    ASSERT_EQ(1u, callback->failures.size());
    EXPECT_EQ(200, callback->failures[0].code);
}
