#ifndef APP_UI_WEBVIEW_EXTERNAL_URL_H
#define APP_UI_WEBVIEW_EXTERNAL_URL_H

#include <QUrl>

// URLs that pages hand the application are opened or loaded only when they are web addresses, so a page can
// never start a local program or open a local file through the desktop.

// Hands an http or https URL (and, with `allowMailto`, a mailto one: the Help menu's feedback item) to the
// desktop's URL opener, normally the system browser. Anything else is refused with a debug line. True when the
// desktop took it. GUI thread.
bool openExternalUrl(const QUrl& url, bool allowMailto = false);

// True for a valid http or https URL with a host: the only URLs that a page may ask a view to load. Any thread.
bool isLoadableUrl(const QUrl& url);

// True for what a view, or any frame in it, may navigate to: http, https, data:, blob:, about:blank and
// about:srcdoc. The web layer refuses every other scheme (mailto:, smb:, file:, made-up ones) before a view's
// hook is asked, so that the engine never hands such a URL to the desktop. Any thread.
bool isNavigableUrl(const QUrl& url);

#endif
