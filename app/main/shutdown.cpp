/*
 * Ends the services against a single deadline and returns whether the SDK was closed.
 */
#include "main/shutdown.h"

#include "core/cache/cache_data_loader.h"
#include "core/qx_core_server.h"
#include "main/dzel_helper.h"
#include "thread/poolhandoff.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThreadPool>

namespace {
Q_LOGGING_CATEGORY(lcShutdown, "ostrel.main.shutdown")
} // namespace

bool shutDownServices(int waitMs)
{
    // The three waits share this bound: if the first takes 3000 of 4000 ms, about 1000 are left
    // for the others.
    const QDeadlineTimer deadline(waitMs);
    QxCore::QxCoreServer* core = QxCore::getCoreServerInstance();

    core->stopAcceptingWork();
    core->cancelWork();

    // A wait that fails skips the later ones, so the time already spent isn't exceeded.
    const bool ended = nubokit::waitForPool(*QThreadPool::globalInstance(), int(deadline.remainingTime())) &&
        QxCoreInner::waitForPicturePool(int(deadline.remainingTime())) &&
        core->waitForWork(int(deadline.remainingTime()));

    if (ended) {
        core->uninit();
    } else {
        qCWarning(lcShutdown) << "work still runs after" << waitMs << "ms: the SDK is left open";
        core->abandonWork();
    }
    DzelHelper::instance()->uninitDzelHelper();
    return ended;
}
