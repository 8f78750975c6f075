// The secret values a call holds are masked wherever they stand in its texts, with no name before them: a reply
// that echoes the password a sign-in was given, or the session id a call carries, reaches neither what the
// caller hears, nor the request dump and the task log (at the SDK's default log level), nor a usage event. The
// values themselves are found as they are, %-escaped and JSON-escaped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event/eventtest.h"
#include "nubokit/api/account/accountloginapi.h"
#include "nubokit/api/account/accountqueryapi.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretmask.h"
#include "nubokit/secretvalues.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

using eventtest::EventTest;

namespace {

template <typename T> class Recorder : public nubokit::INuboCallback<T> {
public:
    bool isCanceled() override { return false; }
    bool isAsync() override { return false; }
    void onSuccessed(const T&) override { heard += "ok;"; }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        heard += "failed " + std::to_string(code) + "|" + result + "|" + message + ";";
    }
    std::string heard;
};

class EchoedSecrets : public EventTest {
protected:
    std::string log() const { return testsupport::readFile(DefaultLogWriter::getLogFilePath(folder.path())); }
};

} // namespace

TEST_F(EchoedSecrets, AReplyEchoingTheCallsOwnSecretKeepsItOutOfEveryText)
{
    NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), Deployment::appSecretKey());
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
    struct Case {
        const char* what;
        std::string secret;
        testsupport::FaultRule fault;
        std::function<std::string()> call;
        // A word of the reply beside the secret, which must stay readable.
        std::string kept;
        bool event;
    };
    testsupport::FaultRule password = testsupport::faultRule("account", "/api/signin", "status");
    password.status = 401;
    password.body = R"({"result":"WrongPassword","msg":"the password Echo-passw0rd is not the one on file"})";
    testsupport::FaultRule session = testsupport::faultRule("account", "/api/v3/mine", "status");
    session.prefix = true;
    session.status = 403;
    session.body = "session sid-echo-004217 is not valid on this node";
    const Case cases[] = {
        {"a sign-in's password in a message", "Echo-passw0rd", password,
         [] {
             auto recorder = std::make_shared<Recorder<nubokit::Session>>();
             AccountLoginApi().login("ada", "Echo-passw0rd", recorder);
             return recorder->heard;
         },
         "is not the one on file", true},
        {"a call's session id in a text reply", "sid-echo-004217", session,
         [] {
             auto recorder = std::make_shared<Recorder<nubokit::UserProfile>>();
             AccountQueryApi().getUserProfile("sid-echo-004217", recorder);
             return recorder->heard;
         },
         "is not valid on this node", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator->reset();
        emulator->addFault(c.fault);
        const std::string heard = c.call();
        settle();
        const std::string written = log();

        EXPECT_EQ(std::string::npos, heard.find(c.secret)) << heard;
        EXPECT_NE(std::string::npos, heard.find(c.kept)) << heard;
        // The failed transfer's dump, with the reply's body, and the task's failure lines.
        EXPECT_NE(std::string::npos, written.find("res_body:-{")) << written;
        EXPECT_NE(std::string::npos, written.find(c.kept)) << written;
        EXPECT_EQ(std::string::npos, written.find(c.secret)) << written;
        for (const eventtest::Event& event : events()) {
            EXPECT_EQ(std::string::npos, event.query.find(c.secret)) << event.query;
        }
        EXPECT_EQ(c.event, !events().empty());
    }
    NuboConfig::instance()->setSignKeyPair("", "");
}

// Every spelling of a value is found in one pass, with what stands around it left as it was; a value shorter than
// six bytes is not looked for.
TEST(SecretValuesSpellings, AreFoundWhereverTheyStand)
{
    const nubokit::SecretValues values({"Pw/+ d\"9", "sid-4242", "short"});
    const std::pair<std::string, std::string> rows[] = {
        {"echo: Pw/+ d\"9 (keep)", "echo: *** (keep)"},
        {"form=Pw%2F%2B+d%229&keep=1", "form=***&keep=1"},
        {"lower=Pw%2f%2b%20d%229&keep=1", "lower=***&keep=1"},
        {R"({"m":"Pw\/+ d\"9","keep":1})", R"({"m":"***","keep":1})"},
        {R"({"m":"{\"n\":\"Pw\\\/+ d\\\"9\"}","keep":1})", R"({"m":"{\"n\":\"***\"}","keep":1})"},
        {R"({"m":"\u0073id-4242"} keep)", R"({"m":"***"} keep)"},
        {"sid-4242sid-4242 keep", "*** keep"},
        {"short and sweet: keep", "short and sweet: keep"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(row.second, nubokit::maskSecretText(row.first, values));
    }
}

TEST(SecretValuesSpellings, ProxyCredentialsInEveryForm)
{
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"http://proxyuser:Pr0xy%40Pass@127.0.0.1:3128",
         {"proxyuser:Pr0xy%40Pass", "proxyuser:Pr0xy@Pass", "proxyuser", "Pr0xy%40Pass", "Pr0xy@Pass"}},
        {"proxyuser:Pr0xyPass@proxy.localhost:3128", {"proxyuser:Pr0xyPass", "proxyuser", "Pr0xyPass"}},
        {"http://proxy.localhost:3128", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        testsupport::ScopedEnv https("https_proxy", row.first);
        testsupport::ScopedEnv others[] = {{"http_proxy", nullptr},
                                           {"HTTP_PROXY", nullptr},
                                           {"HTTPS_PROXY", nullptr},
                                           {"all_proxy", nullptr},
                                           {"ALL_PROXY", nullptr}};
        EXPECT_EQ(row.second, nubokit::proxyCredentials());
    }
}

// The head of a reply that a message or a dump keeps may end inside a value, or inside a URL's user information
// before its '@': what stands of it before the cut is masked, since neither part alone would show it.
TEST(SecretValuesSpellings, AValueThatTheHeadCutsIsMaskedToTheCut)
{
    const std::string value = "Echo-passw0rd-0042";
    for (size_t inside : {1u, 6u, 17u}) {
        SCOPED_TRACE(inside);
        const std::string reply = std::string(nubokit::REPLY_EXCERPT_BYTES - inside, ' ') + value + " keep" +
            std::string(nubokit::REPLY_EXCERPT_BYTES, 'k');
        std::string message;
        {
            const nubokit::CallSecretScope call({value});
            message = nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply);
        }
        ReqResDumper::DumpInfo record;
        record.secretValues = {value};
        const std::string dumped = DefaultDumpHandlerImpl().keepBody(record, false, "x" + reply).head;
        for (const std::string& text : {message, dumped}) {
            EXPECT_EQ(std::string::npos, text.find(value.substr(0, inside))) << text.substr(4000);
        }
        EXPECT_NE(std::string::npos, message.find("***")) << message.substr(4000);
        EXPECT_EQ(std::string(inside - 1, '#'), dumped.substr(dumped.size() - (inside - 1)));

        // The same with no value given, for a URL's password whose '@' the cut leaves out.
        const std::string url = std::string(nubokit::REPLY_EXCERPT_BYTES - inside - 12, ' ') + "https://ada:" + value +
            "@kwel.localhost/p keep" + std::string(nubokit::REPLY_EXCERPT_BYTES, 'k');
        const std::string excerpt = nubokit::maskedReplyExcerpt(url);
        EXPECT_EQ(std::string::npos, excerpt.find(value.substr(0, inside))) << excerpt.substr(4000);
    }
}
