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
//                                        down as the program does: the page downloads cancelled (twice), the
//                                        core server closed, the global pool waited for; prints "ended"

#include "core/info/system_util.h"
#include "core/nubokit/qx_api.h"
#include "core/qx_core_server.h"
#include "core/path_mgr.h"
#include "core/platform/keyring_session_store.h"
#include "core/session/stored_session.h"

#include "thread/poolhandoff.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <string>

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
        server->cancelPageDownloads();
        server->cancelPageDownloads();
        server->uninit();
        nubokit::waitForPool(*QThreadPool::globalInstance());
        std::printf("ended\n");
    } else {
        std::fprintf(stderr, "usage: see the head of core_probe.cpp\n");
        return 2;
    }
    return 0;
}
