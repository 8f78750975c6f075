#include "ui/webview/qx_web_profile.h"

#include "core/info/app_info.h"
#include "core/path_mgr.h"
#include "core/path_util.h"
#include "ui/webview/webview_log.h"

#include <QCoreApplication>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

const QString GLOBAL_APPLICATION_NAME_FOR_USER_AGENT =
    QStringLiteral("Nubo/%1 (%2)")
        .arg(QString::fromStdString(AppInfo::getAppVersion()), QString::fromStdString(AppInfo::getAppChannel()));

namespace {

const QString STORAGE_NAME = QStringLiteral("Ostrel");
const QString WEBENGINE_FOLDER_NAME = QStringLiteral("webengine");
const QString CACHE_FOLDER_NAME = QStringLiteral("cache");

QWebEngineProfile* makeProfile()
{
    const QString folder = QxWebProfile::storageFolderPath();
    if (!PathUtil::makePrivateFolder(folder))
        qCWarning(lcWebView) << "cannot make the web engine's folder" << folder;

    auto* profile = new QWebEngineProfile(STORAGE_NAME, QCoreApplication::instance());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + PathUtil::FILE_PATH_SEPERATE + CACHE_FOLDER_NAME);
    profile->setHttpUserAgent(profile->httpUserAgent() + QLatin1Char(' ') + GLOBAL_APPLICATION_NAME_FOR_USER_AGENT);
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // The engine tells the views nothing of a user gesture: with this off, Chromium itself opens new windows
    // only from a user's action (a link with a target, a click that calls window.open), never from a script
    // alone.
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Schemes the engine does not know never reach the desktop, whatever a view's hooks answer.
    profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The engine's own favicon loader decodes an icon of any size and hands it over on the GUI thread (a
    // 20000 x 20000 picture of a few KiB held it for more than 30 s): favicons come only through the picture
    // cache, for the service's pages.
    profile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    return profile;
}

} // namespace

QWebEngineProfile* QxWebProfile::instance()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static QWebEngineProfile* const profile = makeProfile();
    return profile;
}

QString QxWebProfile::storageFolderPath()
{
    return PathMgr::getAppFolderPath() + PathUtil::FILE_PATH_SEPERATE + WEBENGINE_FOLDER_NAME;
}
