// The request dump fed with real request text, with dump-all on so that every header, body and libcurl line
// is written, read back from the day's log file: no secret of the project's list reaches the file. nginx
// serves HTTP/1.1 and HTTP/2 (whose libcurl verbose lines, "h2h3 [name: value]", repeat every request
// header); the emulator's account server answers sign-ins with session secrets and checks signatures.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/httpconfig.h"
#include "http/request.h"
#include "http/requestbody.h"
#include "http/response.h"
#include "nubokit/api/sign/accountreqbuilder.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/emulator.h"
#include "support/nginx.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "utils/codec.h"
#include "utils/deployment.h"

namespace {

struct Secret {
    const char* what;
    std::string value;
};

class DumpOnTheWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        NuboConfig::instance()->setNubokitFolder(folder.path());
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
        DumpHandlerImplInitor::init();
        NuboConfig::instance()->setNubokitLogDumpAll(true);
    }
    void TearDown() override
    {
        NuboConfig::instance()->setNubokitLogDumpAll(false);
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        HttpConfig::setCaFile("");
    }

    // Runs the transfers on a thread of its own, outside any task, and answers what the log files hold once
    // the log task has written everything.
    std::string logged(const std::function<void()>& transfers)
    {
        std::thread(transfers).join();
        NuboThreadPoolManager::instance()->waitForDone();
        std::string text;
        const QDir logs(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(folder.path())));
        for (const QString& name : logs.entryList(QDir::Files)) {
            text += testsupport::readFile(logs.filePath(name).toStdString());
        }
        return text;
    }

    static void expectNoSecret(const std::string& log, const std::vector<Secret>& secrets)
    {
        for (const Secret& secret : secrets) {
            ASSERT_FALSE(secret.value.empty()) << secret.what;
            EXPECT_EQ(log.find(secret.value), std::string::npos) << secret.what << ": " << secret.value;
        }
    }

    testsupport::TempDir folder;
};

} // namespace

TEST_F(DumpOnTheWire, NginxOverHttp1AndHttp2)
{
    testsupport::Nginx nginx({"kwel.localhost"});
    HttpConfig::setCaFile(nginx.caFile());
    const std::vector<Secret> secrets = {
        {"session header and cookie", "sid-wire-0123456789"},
        {"enciphered session path segment", "RW5jaXBoZXJlZC1zaWQtd2lyZQ=="},
        {"exchange token path segment", "exchange-token-wire"},
        {"access_token query value", "query-access-token-77"},
        {"OAuth code query value", "oauth-code-4242"},
        {"Basic credentials", "dXNlcjpwYXNzd29yZA=="},
        {"x-amz-security-token header", "FQoGZXIvYXdzEamzsecret"},
        {"token cookie", "cookie-token-55"},
        {"password member with an escaped quote", "Pw-Secret"},
        {"password member after the escaped quote", "-Tail-991"},
        {"numeric secretkey member", "918273645"},
        {"object token member", "token-in-object-31"},
        {"member escaped inside a string", "escaped-session-token-8"},
    };
    const std::string body =
        R"({"account":"ada","password":"Pw-Secret\"-Tail-991","secretkey":918273645,)"
        R"("token":{"v":"token-in-object-31"},"note":"{\"sessiontoken\":\"escaped-session-token-8\"}"})";
    const std::vector<std::string> bases = {nginx.tlsUrl("kwel.localhost", ""), nginx.httpUrl("")};

    const std::string log = logged([&] {
        for (const std::string& base : bases) {
            for (const char* path :
                 {"/api/session/RW5jaXBoZXJlZC1zaWQtd2lyZQ==/detail", "/api/session/exchange/exchange-token-wire"}) {
                Request request("wire");
                request.url(base + path + "?access_token=query-access-token-77&code=oauth-code-4242&keep=1")
                    .addHeader("ZORV-Sid", "sid-wire-0123456789")
                    .addHeader("Authorization", "Basic dXNlcjpwYXNzd29yZA==")
                    .addHeader("x-amz-security-token", "FQoGZXIvYXdzEamzsecret")
                    .addHeader("Cookie", "lang=en; zorv_sid=sid-wire-0123456789; token=cookie-token-55")
                    .post(RequestBody("application/json", body, RequestBody::BODY_TYPE_DATA));
                request.execute();
            }
        }
    });

    // Both protocols were dumped in full, libcurl's HTTP/2 header lines included.
    EXPECT_NE(log.find("POST /api/session/###"), std::string::npos) << log;
    EXPECT_NE(log.find("HTTP/2"), std::string::npos) << log;
    EXPECT_NE(log.find("HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("h2h3 [zorv-sid: ###"), std::string::npos) << log;
    EXPECT_NE(log.find("h2h3 [authorization: ###"), std::string::npos) << log;
    EXPECT_NE(log.find("h2h3 [cookie: lang=en; zorv_sid=###"), std::string::npos) << log;
    EXPECT_NE(log.find("h2h3 [:path: /api/session/###"), std::string::npos) << log;
    // What is not secret stays readable.
    EXPECT_NE(log.find("&keep=1"), std::string::npos);
    EXPECT_NE(log.find(R"("account":"ada")"), std::string::npos);
    expectNoSecret(log, secrets);
}

// libcurl cuts an information line at 2,047 characters: an HTTP/2 header line longer than that arrives
// without its closing bracket, and its value must be masked all the same.
TEST_F(DumpOnTheWire, Http2HeaderLinesCutByLibcurlAreMasked)
{
    testsupport::Nginx nginx({"kwel.localhost"});
    HttpConfig::setCaFile(nginx.caFile());
    std::string securityToken = "AmzLongToken";
    while (securityToken.size() < 3000) {
        securityToken += "-x" + std::to_string(securityToken.size());
    }
    std::string sessionId = "LongCookieSession";
    while (sessionId.size() < 400) {
        sessionId += "-s" + std::to_string(sessionId.size());
    }
    // The session cookie stands across the cut.
    const std::string cookie = "lang=en; filler=" + std::string(1800, 'f') + "; zorv_sid=" + sessionId;

    const std::string log = logged([&] {
        Request request("wire");
        request.url(nginx.tlsUrl("kwel.localhost", "/files/none"))
            .addHeader("x-amz-security-token", securityToken)
            .addHeader("Cookie", cookie)
            .get();
        request.execute();
    });

    EXPECT_NE(log.find("h2h3 [x-amz-security-token: ####"), std::string::npos) << log;
    EXPECT_NE(log.find("h2h3 [cookie: lang=en; filler=fff"), std::string::npos) << log;
    // Neither value, nor the part of it before the cut.
    expectNoSecret(
        log, {{"x-amz-security-token", securityToken.substr(0, 24)}, {"session cookie", sessionId.substr(0, 24)}});
}

TEST_F(DumpOnTheWire, AccountServerExchanges)
{
    testsupport::EmulatorProcess emulator;
    ASSERT_TRUE(Deployment::loadFrom(emulator.deploymentPath()));
    const std::string appSecret = Deployment::appSecretKey();
    NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), appSecret);
    QJsonObject session;

    const std::string log = logged([&] {
        // A sign-in: the reply carries the new session's id, secret key and token.
        AccountReqBuilder signIn(emulator.url("account"), SignReqBuilder::POST);
        signIn.addPath("/api/signin")
            .addBody("account", "ada")
            .addBody("password", nubokit::encrypt(std::string("Ada-passw0rd"), appSecret))
            .addBody("encrypt", true);
        const Response reply = signIn.buildRequest()->execute();
        session = QJsonDocument::fromJson(QByteArray::fromStdString(reply.bodyString())).object();
        const std::string sid = session.value("zorv_sid").toString().toStdString();

        // The session enciphered into a path, and a ticket in a query value.
        AccountReqBuilder detail(emulator.url("account"), SignReqBuilder::GET);
        detail.addPath("/api/session/" + nubokit::encrypt(sid, appSecret) + "/detail");
        detail.buildRequest()->execute();
        AccountReqBuilder users(emulator.url("account"), SignReqBuilder::GET);
        users.addPath("/api/v3/authed/users").addParameter("ssid", std::string("ssid-ada-0001"));
        users.buildRequest()->execute();

        // Requests signed with the session's own pair, carrying the session header and cookie; the second
        // with a wrong secret, which the server refuses with InvalidAccessId.
        const std::string accessId = session.value("accessid").toString().toStdString();
        for (const std::string& secret : {session.value("secretkey").toString().toStdString(), std::string("wrong")}) {
            SignReqBuilder privilege(emulator.url("kwel"), nubokit::SignKeyPair(accessId, secret), SignReqBuilder::GET);
            privilege.addPath("/api/recover/privilege").addHeader("ZORV-Sid", sid).addCookies("zorv_sid", sid);
            privilege.buildRequest()->execute();
        }
    });
    ASSERT_TRUE(session.contains("zorv_sid")) << log;

    std::vector<Secret> secrets = {
        {"password", "Ada-passw0rd"},
        {"app secret key", appSecret},
        {"session id", session.value("zorv_sid").toString().toStdString()},
        {"session secret key", session.value("secretkey").toString().toStdString()},
        {"session token", session.value("token").toString().toStdString()},
        {"ticket", "ssid-ada-0001"},
    };
    // What went over the wire in the clear, as the emulator recorded it: every signature's hash, the
    // enciphered password and the enciphered session id in the path.
    const std::vector<testsupport::RecordedRequest> requests = emulator.requests();
    ASSERT_EQ(5u, requests.size());
    for (const testsupport::RecordedRequest& request : requests) {
        const std::string* authorization = request.header("Authorization");
        ASSERT_NE(nullptr, authorization);
        secrets.push_back({"signature hash", authorization->substr(authorization->rfind(':') + 1)});
    }
    const QJsonObject signInBody = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    secrets.push_back({"enciphered password", signInBody.value("password").toString().toStdString()});
    const std::string detailTarget = requests[1].target;
    secrets.push_back({"enciphered session id", detailTarget.substr(13, detailTarget.rfind("/detail") - 13)});
    expectNoSecret(log, secrets);

    // The refusal named an invalid access id: its signature keeps the whole session access id readable.
    const std::string accessId = session.value("accessid").toString().toStdString();
    EXPECT_NE(log.find("-FAIL-"), std::string::npos);
    EXPECT_NE(log.find("Authorization:#######" + accessId + "#"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("account":"ada")"), std::string::npos);
}

namespace {

// A loopback port on which nothing listens: bound by the system's choice, then let go.
int closedLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(socket);
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace

// A proxy with credentials that only the environment names, as libcurl reads it: its line "Uses proxy env
// variable ..." reaches the dump of the failed transfer with the SDK's default settings (errors only, dump-all
// off), without the credentials, in whatever form the variable gives them.
TEST_F(DumpOnTheWire, ProxyCredentialsFromTheEnvironment)
{
    NuboConfig::instance()->setNubokitLogDumpAll(false);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
    const int port = closedLoopbackPort();
    ASSERT_NE(0, port);
    const std::string proxy = "127.0.0.1:" + std::to_string(port);
    struct Case {
        const char* variable;
        std::string value;
        std::string url;
        std::vector<Secret> secrets;
    };
    const Case cases[] = {
        {"https_proxy",
         "http://proxyuser:Pr0xyPassw0rd@" + proxy,
         "https://kwel.localhost/a",
         {{"password", "Pr0xyPassw0rd"}, {"user", "proxyuser"}}},
        {"https_proxy",
         "proxyuser:Pr0xyPassw0rd@" + proxy,
         "https://kwel.localhost/b",
         {{"password without a scheme", "Pr0xyPassw0rd"}, {"user without a scheme", "proxyuser"}}},
        {"HTTPS_PROXY",
         "socks5h://proxyuser:Pr0xy%40Pass@" + proxy,
         "https://kwel.localhost/c",
         {{"%-escaped password", "Pr0xy%40Pass"}, {"decoded password", "Pr0xy@Pass"}}},
        {"http_proxy",
         "http://proxyuser:Pr0xyPassw0rd@" + proxy,
         "http://kwel.localhost/d",
         {{"password of a plain proxy", "Pr0xyPassw0rd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        testsupport::ScopedEnv noProxy("no_proxy", nullptr);
        testsupport::ScopedEnv noProxyUpper("NO_PROXY", nullptr);
        testsupport::ScopedEnv variable(c.variable, c.value);
        const std::string log = logged([&] {
            Request request("proxied");
            request.url(c.url).get();
            try {
                request.execute();
            } catch (const std::exception&) {
                // The proxy refuses the connection.
            }
        });
        EXPECT_NE(std::string::npos, log.find("Uses proxy env variable " + std::string(c.variable) + " == '")) << log;
        EXPECT_NE(std::string::npos, log.find(proxy + "'")) << log;
        expectNoSecret(log, c.secrets);
        QDir(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(folder.path()))).removeRecursively();
    }
}
