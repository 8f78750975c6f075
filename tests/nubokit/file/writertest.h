#ifndef TESTS_NUBOKIT_FILE_WRITERTEST_H
#define TESTS_NUBOKIT_FILE_WRITERTEST_H

// The writers against the emulator: what one upload asked the document service and sent the stores, as a
// trace of short lines in arrival order:
//   "ask <store>"       a univ upload request for that store      "plan"           a jv block plan
//   "commit <store>"    a commit naming that store                 "sx3 <method>"   a request to the Sx3 store
//   "qn mkblk", "qn mkfile", "s3 PUT", "jv chunk"                  "proxy <host>"   a tunnel through the proxy
// and what the writer answered: "ok <file name>", "empty" (an empty record) or "<code>|<result>|<message>".
// Usage events go to the emulator as they do in the application.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "support/latch.h"
#include "support/nubokittest.h"

#include "../store/storeuploadtest.h"

namespace writertest {

using Trace = std::vector<std::string>;

using nubokittest::KwelServer;

class WriterTest : public storetest::StoreUploadTest {
protected:
    void TearDown() override
    {
        NuboConfig::instance()->setKwelContext(std::weak_ptr<nubokit::INuboKwelContext>());
        StoreUploadTest::TearDown();
    }

    // The rest of the test talks to the emulator's international document service.
    void international()
    {
        kwel = std::make_shared<KwelServer>(emulator->url("kwelI18n"));
        NuboConfig::instance()->setKwelContext(kwel);
        ASSERT_TRUE(NuboConfig::instance()->isI18N());
    }

    static QJsonObject bodyOf(const testsupport::RecordedRequest& request)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    }

    static std::string storeOf(const testsupport::RecordedRequest& request)
    {
        return bodyOf(request).value("store").toString().toStdString();
    }

    static Trace trace()
    {
        Trace lines;
        for (const testsupport::RecordedRequest& request : emulator->requests()) {
            const std::string path = request.target.substr(0, request.target.find('?'));
            if (request.role == "kwel" || request.role == "kwelI18n") {
                if (path == "/api/files/upload/univ_request") {
                    lines.push_back("ask " + storeOf(request));
                } else if (path == "/api/files/upload/request") {
                    lines.push_back("plan");
                } else if (path.rfind("/api/roamingfiles/", 0) == 0 && path.find("/commit") != std::string::npos) {
                    lines.push_back("commit s3");
                } else if (path.rfind("/api/v3/groups/", 0) == 0 || path.rfind("/api/roamingfiles/", 0) == 0) {
                    lines.push_back("commit " + storeOf(request));
                }
            } else if (request.role == "sx3") {
                lines.push_back("sx3 " + request.method);
            } else if (request.role == "qiniu" || request.role == "qiniuUp") {
                lines.push_back(path.rfind("/mkblk/", 0) == 0 ? "qn mkblk" : "qn mkfile");
            } else if (request.role == "s3") {
                lines.push_back("s3 " + request.method);
            } else if (request.role == "jv") {
                lines.push_back(request.method == "GET" ? "jv GET" : "jv chunk");
            } else if (request.role == "proxy") {
                lines.push_back("proxy " + request.target.substr(0, request.target.find(':')));
            }
        }
        return lines;
    }

    // The lines of the document service's requests alone.
    static Trace serviceTrace()
    {
        Trace lines;
        for (const std::string& line : trace()) {
            if (line.rfind("ask ", 0) == 0 || line.rfind("commit ", 0) == 0 || line == "plan") {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The body of the last commit request.
    static QJsonObject lastCommit()
    {
        QJsonObject body;
        for (const testsupport::RecordedRequest& request : emulator->requests()) {
            const bool service = request.role == "kwel" || request.role == "kwelI18n";
            if (service &&
                (request.target.rfind("/api/v3/groups/", 0) == 0 ||
                 request.target.rfind("/api/roamingfiles/", 0) == 0)) {
                body = bodyOf(request);
            }
        }
        return body;
    }

    // Every request of `role` to `path` (and `method`, when given) is answered with status and body, `times`
    // times (0: always) after the first `skip`.
    static void answer(const std::string& role, const std::string& path, int status, const std::string& body,
                       int times = 1, int skip = 0, const std::string& method = std::string())
    {
        testsupport::FaultRule rule = testsupport::faultRule(role, path, "status");
        rule.prefix = true;
        rule.status = status;
        rule.body = body;
        rule.times = times;
        rule.skip = skip;
        rule.method = method;
        emulator->addFault(rule);
    }

    // Holds the store's answer to the file request ("/mkfile/" of "qiniu") until the test has cancelled: starts
    // a thread that waits for that request to arrive, calls `cancel`, sets `fired` and then lets the answer
    // go. The file request carries no progress, so the cancel comes while its reply is on its way.
    static std::thread cancelWhileTheFileRequestWaits(std::function<void()> cancel, std::atomic<bool>& fired)
    {
        testsupport::FaultRule hold = testsupport::faultRule("qiniu", "/mkfile/", "hold");
        hold.prefix = true;
        const int rule = emulator->addFault(hold);
        return std::thread([cancel = std::move(cancel), &fired, rule] {
            const auto arrived = [] {
                for (const testsupport::RecordedRequest& request : emulator->requests("qiniu")) {
                    if (request.target.rfind("/mkfile/", 0) == 0) {
                        return true;
                    }
                }
                return false;
            };
            const auto deadline = std::chrono::steady_clock::now() + testsupport::Latch::WAIT_BOUND;
            while (!arrived() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (arrived()) {
                cancel();
                fired = true;
            }
            emulator->releaseFault(rule);
        });
    }

    static std::string refusal(const std::string& result)
    {
        return R"({"result":")" + result + R"(","msg":"refused"})";
    }

    // Every step sends its usage event, and the sender needs the application's identity.
    nubokittest::ScopedContext context{nubokittest::TestContext::full()};
    std::shared_ptr<KwelServer> kwel;
};

} // namespace writertest

#endif
