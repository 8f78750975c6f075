/*
 * Defines lcWebView once, under the name that logging filter rules match.
 */
#include "ui/webview/webview_log.h"

Q_LOGGING_CATEGORY(lcWebView, "ostrel.ui.webview")
