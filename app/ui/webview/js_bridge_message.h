#ifndef APP_UI_WEBVIEW_JS_BRIDGE_MESSAGE_H
#define APP_UI_WEBVIEW_JS_BRIDGE_MESSAGE_H

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The rules of the JavaScript bridge that need no web engine: which messages are dispatched, how a call text
// yields its payload, and how the native side writes scripts that call back into a page. Pure functions; any
// thread.
namespace JsBridgeMessage {

// The page-supplied text that a bridge message carries under "request" (a page request) or under
// INNER_JS_HANDLER_REQUEST (the view's own favicon notice), as receJavaScriptCall chooses it.
struct CallText {
    QString text;
    bool internal = false;
};
std::optional<CallText> callText(const QVariantMap& body);

// The payload object of a call text such as "jsAsynCall('{...}')": the text from the first "{" to the last
// "}", else between the outer double quotes, else between the outer single quotes, parsed as JSON or as the
// Base64 of JSON. nullopt when the text has no "(" after its first character, no delimiters, or no JSON;
// `invalidJson` then tells the last case apart.
std::optional<QJsonObject> payload(const QString& callText, bool* invalidJson = nullptr);

// True when `origin` ("https://host[:port]", as a page's location.origin gives it) is https and names the
// host and port of one of `allowedOrigins` (https URLs; a path is ignored, a missing port is 443).
bool isAllowedOrigin(const QString& origin, const QStringList& allowedOrigins);
// The origin text of a URL, as a page's location.origin has it: scheme "://" host, and ":" port when the URL
// names one.
QString originOf(const QUrl& url);

// Whether the view acts on a message from a frame: only the main frame of an allowed origin is heard, for page
// requests and favicon notices alike (a notice makes the application fetch the picture it names).
bool isDispatched(const QVariantMap& body, const QString& origin, bool isMainFrame, const QStringList& allowedOrigins);

// A page function name the native side may call: identifiers joined by dots, nothing else.
bool isValidCallbackName(const QString& name);

// `text` escaped for a single-quoted script string: the string reads back as exactly `text`.
QString escapeForSingleQuotedString(const QString& text);

} // namespace JsBridgeMessage

#endif
