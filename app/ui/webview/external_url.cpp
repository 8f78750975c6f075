/*
 * Sorts URLs by scheme. The opener reuses the strict web-address test and adds mailto only when
 * the caller asks for it, so a refused URL never reaches the desktop.
 */
#include "ui/webview/external_url.h"

#include "ui/webview/webview_log.h"

#include <QDesktopServices>

bool isLoadableUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
        !url.host().isEmpty();
}

bool isNavigableUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob"))
        return true;
    // QUrl takes what follows the colon as the path here, so about:blank passes and about:config
    // does not.
    return scheme == QLatin1String("about") &&
        (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

bool openExternalUrl(const QUrl& url, bool allowMailto)
{
    const bool mail = allowMailto && url.isValid() && url.scheme() == QLatin1String("mailto");
    if (!isLoadableUrl(url) && !mail) {
        qCDebug(lcWebView) << "refused to open a URL of scheme" << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}
