#ifndef TESTS_APP_CORE_SERVICES_FIXTURE_H
#define TESTS_APP_CORE_SERVICES_FIXTURE_H

// The application's services against the emulator: one emulator per suite, its deployment settings in
// force, a temporary data home for the whole test program (the SDK folder is set once per process) and no
// session bus, so that the stored session takes its file form. A Qt application object exists, so that
// queued notices can be delivered with processUntil.

#include "core/qx_core_server.h"
#include "nubokit/nuboconfig.h"
#include "support/emulator.h"
#include "support/nubotasktest.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace servicestest {

// The fixture's user ada: her live session and the texts her records carry.
const std::string ADA_SID = "sid-ada-0001";
const std::string ADA_USER_ID = "100001";
const std::string BO_USER_ID = "100002";

class ServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "app_core_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        static testsupport::TempDir dataHome;
        setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
        // No session bus, here or where one is looked for, so no keyring of the machine is touched.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", dataHome.path().c_str(), 1);
        emulator = new testsupport::EmulatorProcess();
    }
    static void TearDownTestSuite()
    {
        // A sign-in or sign-out queued the stored session's save or removal; left running, it would meet the
        // program's statics as they are destroyed.
        QxCore::getCoreServerInstance()->getUserMgr()->waitForStoredSession();
        delete emulator;
        emulator = nullptr;
    }

    void SetUp() override
    {
        emulator->reset();
        setenv("OSTREL_DEPLOYMENT", emulator->deploymentPath().c_str(), 1);
        ASSERT_TRUE(Deployment::loadFrom(emulator->deploymentPath()));
        // The SDK read its key pair when it was first used, perhaps under an earlier suite's settings.
        NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), Deployment::appSecretKey());
    }

    // A new ticket for the given users; spent by a sign-in.
    static std::string addTicket(const std::string& ssid, const std::vector<std::string>& userIds)
    {
        QJsonArray ids;
        for (const std::string& id : userIds) {
            ids.append(QString::fromStdString(id));
        }
        emulator->addTicket(QJsonObject{{"ssid", QString::fromStdString(ssid)}, {"userids", ids}});
        return ssid;
    }

    // A new live session of the user: its zorv_sid and login token.
    static std::pair<std::string, std::string> addSession(const std::string& userId)
    {
        const QJsonObject session = emulator->addSession(QJsonObject{{"userid", QString::fromStdString(userId)}});
        return {session.value("zorv_sid").toString().toStdString(), session.value("token").toString().toStdString()};
    }

    // Every request of `role` whose target starts with `path`, in arrival order.
    static std::vector<testsupport::RecordedRequest> requestsTo(const std::string& path,
                                                                const std::string& role = "account")
    {
        std::vector<testsupport::RecordedRequest> found;
        for (const testsupport::RecordedRequest& request : emulator->requests(role)) {
            if (request.target.compare(0, path.size(), path) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Delays the replies to requests of `path`, or of every path under it when it ends in "/" (requests are
    // recorded when they arrive).
    static void delay(const std::string& path, int delayMs, const std::string& method = std::string())
    {
        testsupport::FaultRule rule = ruleFor(path);
        rule.method = method;
        rule.action = "delay";
        rule.delayMs = delayMs;
        emulator->addFault(rule);
    }

    // Closes every connection of `path` (as for delay) without a reply.
    static void closeConnections(const std::string& path)
    {
        testsupport::FaultRule rule = ruleFor(path);
        rule.action = "close";
        emulator->addFault(rule);
    }

    static testsupport::FaultRule ruleFor(const std::string& path)
    {
        testsupport::FaultRule rule;
        rule.role = "account";
        rule.path = path;
        rule.prefix = path.back() == '/';
        return rule;
    }

    // `heard` is `expected`, or, when that ends in "*", starts with what comes before it.
    static void expectOutcome(const std::string& expected, const std::string& heard)
    {
        if (!expected.empty() && expected.back() == '*') {
            const std::string start = expected.substr(0, expected.size() - 1);
            EXPECT_EQ(start, heard.substr(0, start.size())) << heard;
        } else {
            EXPECT_EQ(expected, heard);
        }
    }

    // Runs the event loop of this thread until `done` holds; false when the bound passed first.
    static bool processUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + nubotasktest::WAIT_BOUND;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    // Delivers what is queued for this thread now.
    static void processPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    static testsupport::EmulatorProcess* emulator;
};

inline testsupport::EmulatorProcess* ServicesTest::emulator = nullptr;

} // namespace servicestest

#endif
