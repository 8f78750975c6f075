#ifndef APP_UI_WEBVIEW_WEBVIEW_LOG_H
#define APP_UI_WEBVIEW_WEBVIEW_LOG_H

#include <QLoggingCategory>

// Diagnostics of the web engine layer. Nothing depends on them; page data and cookie values never reach them.
Q_DECLARE_LOGGING_CATEGORY(lcWebView)

#endif
