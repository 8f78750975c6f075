/*
 * Forwards the version test to Platform and keeps the first-start flag in the user's settings.
 */
#include "core/info/system_util.h"

#include "core/platform/platform.h"

#include <QSettings>

namespace {
const QString EVER_LAUNCHED = QStringLiteral("everLaunched");
const QString FIRST_LAUNCH = QStringLiteral("firstLaunch");
} // namespace

bool SystemUtil::isOperatingSystemAtLeastVersion(int major, int minor, int patch)
{
    return Platform::isOperatingSystemAtLeastVersion(major, minor, patch);
}

bool SystemUtil::isFirstStartApp()
{
    const std::unique_ptr<QSettings> defaults = Platform::userDefaults();
    if (defaults->value(EVER_LAUNCHED, false).toBool()) {
        defaults->setValue(FIRST_LAUNCH, false);
    } else {
        // Marks the account before answering, so that the next call takes the other branch: the
        // first call stores and returns true, the second overwrites that with false.
        defaults->setValue(EVER_LAUNCHED, true);
        defaults->setValue(FIRST_LAUNCH, true);
    }
    defaults->sync();
    return defaults->value(FIRST_LAUNCH, false).toBool();
}
