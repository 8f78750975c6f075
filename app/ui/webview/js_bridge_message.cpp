/*
 * Judges and unpacks the messages that pages send over the bridge, and prepares names and text for
 * scripts that call back into a page. isDispatched joins the frame test, callText and the origin
 * check, and the first that fails drops the message. payload cuts the JSON out of the call text by
 * its delimiters and does not look at the function name before them. Nothing here keeps state
 * between calls.
 */
#include "ui/webview/js_bridge_message.h"

#include "ui/webview/js_bridge_scripts.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace JsBridgeMessage {

namespace {

const int HTTPS_PORT = 443;

std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A top-level array also parses without error; object() then gives an empty object, not
    // nullopt.
    return document.object();
}

} // namespace

std::optional<CallText> callText(const QVariantMap& body)
{
    const QVariant internal = body.value(INNER_JS_HANDLER_REQUEST);
    if (internal.type() == QVariant::String)
        return CallText{internal.toString(), true};
    const QVariant request = body.value(QStringLiteral("request"));
    if (request.type() == QVariant::String)
        return CallText{request.toString(), false};
    return std::nullopt;
}

std::optional<QJsonObject> payload(const QString& callText, bool* invalidJson)
{
    if (invalidJson)
        *invalidJson = false;
    const int parenthesis = callText.indexOf(QLatin1Char('('));
    int start;
    int end;
    const int brace = callText.indexOf(QLatin1Char('{'));
    const int closingBrace = callText.lastIndexOf(QLatin1Char('}'));
    if (brace >= 0 && closingBrace >= 0) {
        // Start and end sit one character outside the wanted text, as the quotes do in the other
        // branches, so one mid() serves all three. In f('{"a":1}') the braces are at 3 and 9,
        // start is 2, end is 10, and the seven characters from 3 are taken.
        start = brace - 1;
        end = closingBrace + 1;
    } else {
        start = callText.indexOf(QLatin1Char('"'));
        end = callText.lastIndexOf(QLatin1Char('"'));
    }
    if (start < 0 || end < 0) {
        start = callText.indexOf(QLatin1Char('\''));
        end = callText.lastIndexOf(QLatin1Char('\''));
    }
    // A lone quote is found from both sides, which makes start equal to end, and stops here.
    if (parenthesis <= 0 || start <= 0 || end <= start)
        return std::nullopt;

    const QString text = callText.mid(start + 1, end - start - 1);
    if (auto object = parseObject(text.toUtf8()))
        return object;
    // Base64 has no braces, so such a payload comes in through the quotes. fromBase64 skips
    // foreign characters instead of failing, which leaves the JSON parser to decide.
    if (auto object = parseObject(QByteArray::fromBase64(text.toLatin1())))
        return object;
    if (invalidJson)
        *invalidJson = true;
    return std::nullopt;
}

QString originOf(const QUrl& url)
{
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyDecoded);
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

bool isAllowedOrigin(const QString& origin, const QStringList& allowedOrigins)
{
    const QUrl from(origin, QUrl::StrictMode);
    // A page without a real origin reports the text "null", which has no scheme and is turned away
    // here.
    if (!from.isValid() || from.scheme() != QLatin1String("https") || from.host().isEmpty())
        return false;
    for (const QString& allowed : allowedOrigins) {
        const QUrl entry(allowed, QUrl::StrictMode);
        if (entry.isValid() && entry.scheme() == QLatin1String("https") &&
            entry.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
            entry.port(HTTPS_PORT) == from.port(HTTPS_PORT))
            return true;
    }
    return false;
}

bool isDispatched(const QVariantMap& body, const QString& origin, bool isMainFrame, const QStringList& allowedOrigins)
{
    if (!isMainFrame)
        return false;
    const auto text = callText(body);
    if (!text)
        return false;
    return isAllowedOrigin(origin, allowedOrigins);
}

bool isValidCallbackName(const QString& name)
{
    // \A and \z pin both ends, where $ would let a trailing line break through. a.b passes; a..b
    // and a() do not.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z_$][\\w$]*(\\.[A-Za-z_$][\\w$]*)*\\z"));
    return pattern.match(name).hasMatch();
}

QString escapeForSingleQuotedString(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    // Each source character is looked at once, so the backslashes added here are not escaped
    // again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\'':
            escaped += QLatin1String("\\'");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        // JavaScript counts U+2028 and U+2029 as line ends, and older engines break off a string
        // literal at them.
        case 0x2028:
            escaped += QLatin1String("\\u2028");
            break;
        case 0x2029:
            escaped += QLatin1String("\\u2029");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace JsBridgeMessage
