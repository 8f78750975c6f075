#ifndef APP_UI_WEBVIEW_QX_WEB_COOKIES_H
#define APP_UI_WEBVIEW_QX_WEB_COOKIES_H

#include <QString>

// The service's cookies in the web engine's one cookie store (the profile every view shares), so a cookie set
// for one view serves them all. GUI thread; the store applies changes in the background, before any request
// that a page makes afterwards.
class QxWebCookies {
public:
    // The session cookie and the user-agent cookie: what sign-out removes.
    static const QString SESSION_COOKIE_NAME; // "zorv_sid"
    static const QString AGENT_COOKIE_NAME;   // "zarovo"

    // Sets a cookie for `domain` (".kwel.localhost": the host and every host below it) with path "/", the
    // secure flag, and expiry 32 days from now. A name that is not a cookie token, a value holding ";", CR or
    // LF, or an empty domain is refused (false, with a debug line that omits the value).
    static bool setCookie(const QString& name, const QString& value, const QString& domain);

    // Removes "zorv_sid" and "zarovo" of `domain`.
    static void removeSessionCookies(const QString& domain);
};

#endif
