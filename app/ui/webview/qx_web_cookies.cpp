/*
 * Checks cookie input, then sets or deletes cookies in the shared profile's store. Both operations
 * take their URL from domainOrigin and the cookie's name, domain and path from cookieOf, so a
 * removal addresses the same cookie that a set made. No state is kept here, but a call that passes
 * the checks creates the profile if none exists yet.
 */
#include "ui/webview/qx_web_cookies.h"

#include "ui/webview/qx_web_profile.h"
#include "ui/webview/webview_log.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

const QString QxWebCookies::SESSION_COOKIE_NAME = QStringLiteral("zorv_sid");
const QString QxWebCookies::AGENT_COOKIE_NAME = QStringLiteral("zarovo");

namespace {

const qint64 COOKIE_LIFETIME_SECONDS = 2764800; // 32 days

// RFC 6265 token characters: visible ASCII but separators.
bool isCookieName(const QString& name)
{
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    if (name.isEmpty())
        return false;
    // One bad character refuses the whole name: "zorv_sid" passes, "a=b" fails at "=".
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || separators.contains(c))
            return false;
    return true;
}

// An empty value passes. A ";" would end the value and begin an attribute.
bool isCookieValue(const QString& value)
{
    return !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QLatin1Char('\n'));
}

// The https URL of the domain's own host: the store files a cookie under the origin it was set for.
QUrl domainOrigin(const QString& domain)
{
    // Only one leading dot goes: ".kwel.localhost" gives the host "kwel.localhost". An empty
    // domain leaves no host, which both callers refuse.
    QString host = domain;
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    return QUrl(QStringLiteral("https://") + host);
}

QNetworkCookie cookieOf(const QString& name, const QString& domain)
{
    QNetworkCookie cookie(name.toUtf8());
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    return cookie;
}

} // namespace

bool QxWebCookies::setCookie(const QString& name, const QString& value, const QString& domain)
{
    const QUrl origin = domainOrigin(domain);
    if (!isCookieName(name) || !isCookieValue(value) || origin.host().isEmpty() || !origin.isValid()) {
        qCDebug(lcWebView) << "refused to set the cookie" << name << "for" << domain;
        return false;
    }
    QNetworkCookie cookie = cookieOf(name, domain);
    cookie.setValue(value.toUtf8());
    cookie.setSecure(true);
    // Without a date this would be a session cookie, not kept between runs.
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(COOKIE_LIFETIME_SECONDS));
    QxWebProfile::instance()->cookieStore()->setCookie(cookie, origin);
    // True means handed to the store, not that the store has applied it.
    return true;
}

void QxWebCookies::removeSessionCookies(const QString& domain)
{
    const QUrl origin = domainOrigin(domain);
    if (origin.host().isEmpty() || !origin.isValid())
        return;
    QWebEngineCookieStore* store = QxWebProfile::instance()->cookieStore();
    for (const QString& name : {SESSION_COOKIE_NAME, AGENT_COOKIE_NAME})
        store->deleteCookie(cookieOf(name, domain), origin);
}
