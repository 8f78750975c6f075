// The program: the login window or the browser window over the application's services, until the event loop
// ends (the last window closed, or SIGTERM/SIGINT); then the services shut down in order.

#include "core/log_util.h"
#include "core/platform/platform.h"
#include "core/qx_core_server.h"
#include "main/dzel_helper.h"
#include "main/shutdown.h"
#include "ui/maincontroller.h"

#include <QApplication>
#include <QDateTime>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    LogUtil::log(QStringLiteral("start main"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // Qt WebEngine shares its contexts with the widgets; it must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);

    QApplication application(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral(":/global/qt_zh_CN.qm")))
        application.installTranslator(&translator);
    Platform::quitOnTerminationSignals();
    LogUtil::log(QStringLiteral("init qapplication done"));

    QxCore::getCoreServerInstance();
    LogUtil::log(QStringLiteral("init qxcoreserver done"));
    DzelHelper::instance()->initDzelHelper();

    auto controller = std::make_unique<MainController>();
    LogUtil::log(QStringLiteral("init maincontroller done"));

    const QDateTime start = QDateTime::currentDateTime();
    const int result = application.exec();
    const QDateTime end = QDateTime::currentDateTime();
    DzelHelper::instance()->postAppEndEvent(start.msecsTo(end));

    controller.reset();
    if (!shutDownServices(SHUTDOWN_WAIT_MS)) {
        // Work still runs under the SDK: the static destructors would close it under that work, and Qt's would
        // wait for the global thread pool without a limit.
        std::fflush(nullptr);
        std::quick_exit(result);
    }
    return result;
}
