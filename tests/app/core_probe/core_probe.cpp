// Runs one application-core operation in a process of its own, for tests that need a fresh process: the
// user's settings store and the session bus are bound once per process.
//   app_core_probe first-start <count>   prints isFirstStartApp of <count> calls, space-separated (1/0)
//   app_core_probe session save <text>   StoredSession::save
//   app_core_probe session save-load <text>...   saves each text in turn, then prints StoredSession::load
//   app_core_probe session load          prints StoredSession::load
//   app_core_probe session remove        StoredSession::remove
//   app_core_probe keyring load          prints the keyring store's status (0 done, 1 not found,
//                                        2 unreachable, 3 refused), a space and its text
//   app_core_probe uninit <ssid>         closes the SDK before any use, prints whether its folder exists,
//                                        closes it again, then prints what a sign-in with <ssid> and a
//                                        sign-out answer ("<result>|<msg>")
//   app_core_probe download-quit <ssid> <file id> <folder> <go file>
//                                        signs in with <ssid>, has a page download the cloud file (group
//                                        "g-1") into <folder> as "slow.bin", and once <go file> exists shuts
//                                        the services down as the program does, within its bound; prints
//                                        "closed" when the SDK closed, else "left open" and ends at once, as
//                                        the program does (std::quick_exit)
//   app_core_probe usermgr restore [<ssid>]   a user manager restores the last user: prints "notice <event>"
//                                        for each login-state notice as it comes; after the first one, with
//                                        <ssid>, signs in with it and prints "signin <1|0>"; once the stored
//                                        session's queue is idle, prints "signedin=<1|0>"
//   app_core_probe usermgr stalled <ssid>   restores, waits for the first notice, signs in with <ssid> on a
//                                        thread while this one reads the session, then signs out. Prints
//                                        "restore=<ms> notice=<event> getSession=<longest ms> signedin=<1|0>
//                                        logout=<ms>"
//   app_core_probe usermgr signin-logout <ssid>   signs in, waits until the session is stored, signs out,
//                                        waits for the removal; prints "signedin=<1|0> mark=<1|0>"
// The user-manager commands leave at once once they have printed, whatever the keyring still holds.

#include "core/info/system_util.h"
#include "core/nubokit/qx_api.h"
#include "core/qx_core_server.h"
#include "core/path_mgr.h"
#include "core/platform/keyring_session_store.h"
#include "core/session/sign_out_mark.h"
#include "core/session/stored_session.h"
#include "core/user/qx_user_mgr.h"
#include "main/shutdown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Login-state notices, in arrival order.
class NoticeLog : public IQxCoreLoginStateListener {
public:
    void onLoginStateChanged(const QxUserStateInfo& info) override { heard.push_back(int(info.event)); }
    std::vector<int> heard;
};

bool runEventsUntil(const std::function<bool()>& done, qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

void leave()
{
    std::fflush(stdout);
    // The keyring may keep a call of the stored session's queue waiting for up to 20 s.
    std::_Exit(0);
}

int userMgrProbe(const QStringList& args)
{
    const QString command = args.value(2);
    QxCore::QxUserMgr userMgr;
    NoticeLog notices;
    userMgr.listenLoginState(&notices);
    nubokit::Session session;
    const auto signedIn = [&] { return userMgr.getSession(&session) ? 1 : 0; };

    if (command == "restore" && args.size() <= 4) {
        userMgr.loginLastUserLocally();
        size_t printed = 0;
        bool settled = false;
        while (!settled) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // A notice from the queue's last work is posted before that work ends.
            settled = !notices.heard.empty() && userMgr.waitForStoredSession(0);
            if (settled) {
                QCoreApplication::processEvents();
            }
            for (; printed < notices.heard.size(); ++printed) {
                std::printf("notice %d\n", notices.heard[printed]);
                if (printed == 0 && args.size() == 4) {
                    std::printf("signin %d\n", userMgr.appLogin(args[3]).data ? 1 : 0);
                }
                std::fflush(stdout);
            }
        }
        std::printf("signedin=%d\n", signedIn());
        leave();
    }
    if (command == "stalled" && args.size() == 4) {
        QElapsedTimer clock;
        clock.start();
        userMgr.loginLastUserLocally();
        const qint64 restore = clock.elapsed();
        runEventsUntil([&] { return !notices.heard.empty(); }, 10000);
        std::atomic<bool> done(false);
        std::thread signIn([&] {
            userMgr.appLogin(args[3]);
            done = true;
        });
        qint64 longest = 0;
        while (!done) {
            QElapsedTimer call;
            call.start();
            userMgr.getSession(&session);
            longest = std::max(longest, call.elapsed());
            QThread::msleep(10);
        }
        signIn.join();
        const int in = signedIn();
        QElapsedTimer logout;
        logout.start();
        userMgr.logout(true);
        std::printf("restore=%lld notice=%d getSession=%lld signedin=%d logout=%lld\n", restore,
                    notices.heard.empty() ? 0 : notices.heard[0], longest, in, logout.elapsed());
        leave();
    }
    if (command == "signin-logout" && args.size() == 4) {
        const bool in = userMgr.appLogin(args[3]).data;
        userMgr.waitForStoredSession();
        userMgr.logout(true);
        userMgr.waitForStoredSession();
        std::printf("signedin=%d mark=%d\n", in ? 1 : 0, SignOutMark::isSet() ? 1 : 0);
        leave();
    }
    std::fprintf(stderr, "usage: see the head of core_probe.cpp\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1) + " " + args.value(2);
    if (args.value(1) == "first-start") {
        const int count = args.value(2).toInt();
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += (i ? " " : "") + std::string(SystemUtil::isFirstStartApp() ? "1" : "0");
        }
        std::printf("%s\n", out.c_str());
    } else if (command == "session save" && args.size() == 4) {
        StoredSession::instance().save(args[3].toStdString());
    } else if (command == "session save-load") {
        for (int i = 3; i < args.size(); ++i) {
            StoredSession::instance().save(args[i].toStdString());
        }
        std::printf("%s", StoredSession::instance().load().c_str());
    } else if (command == "session load") {
        std::printf("%s", StoredSession::instance().load().c_str());
    } else if (command == "session remove") {
        StoredSession::instance().remove();
    } else if (command == "keyring load") {
        const SessionStore::Loaded loaded = KeyringSessionStore().load();
        std::printf("%d %s", int(loaded.status), loaded.text.c_str());
    } else if (args.value(1) == "uninit" && args.size() == 3) {
        QxApi::uninit();
        const bool folder = QFileInfo(PathMgr::getNubokitFolderPath()).isDir();
        QxApi::uninit();
        const QxResponseBean<nubokit::SessionExt> login = QxApi::getGlobalQxApi()->appLogin(args[2].toStdString());
        const QxResponseBeanVoid logout = QxApi::getGlobalQxApi()->logout(nubokit::Session("", "", "sid", "1"));
        std::printf("folder=%d appLogin=%s|%s logout=%s|%s\n", folder ? 1 : 0, login.result.toUtf8().constData(),
                    login.msg.toUtf8().constData(), logout.result.toUtf8().constData(),
                    logout.msg.toUtf8().constData());
    } else if (args.value(1) == "download-quit" && args.size() == 6) {
        QxCore::QxCoreServer* server = QxCore::getCoreServerInstance();
        if (!server->getUserMgr()->appLogin(args[2]).data) {
            std::fprintf(stderr, "the sign-in failed\n");
            return 1;
        }
        const QJsonObject item{{"fileId", args[3]},
                               {"groupId", "g-1"},
                               {"fileName", "slow.bin"},
                               {"fileSize", 0},
                               {"from", QStringLiteral("{}")}};
        server->downloadFiles({QString::fromUtf8(QJsonDocument(item).toJson())}, args[4]);
        while (!QFileInfo::exists(args[5])) {
            QThread::msleep(20);
        }
        if (!shutDownServices(SHUTDOWN_WAIT_MS)) {
            std::printf("left open\n");
            std::fflush(nullptr);
            std::quick_exit(0);
        }
        std::printf("closed\n");
    } else if (args.value(1) == "usermgr") {
        return userMgrProbe(args);
    } else {
        std::fprintf(stderr, "usage: see the head of core_probe.cpp\n");
        return 2;
    }
    return 0;
}
