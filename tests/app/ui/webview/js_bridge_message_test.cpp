// The bridge's rules that need no web engine: payload extraction from call texts, which frames and origins are
// heard, the callback name pattern and the escaping of callback arguments (whose round trip through a real page
// is in qx_webview_test.cpp).

#include "ui/webview/js_bridge_message.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace JsBridgeMessage;

namespace {

// Checks the bridge's message rules as plain functions on texts, maps and origins, with no page or
// engine. They follow a message's path: isDispatched decides by body, origin and frame whether it
// is heard, callText picks the text out of the body, and payload turns that text into a JSON
// object. The last two tests cover the way back, where a callback name must match a pattern and an
// argument is escaped for a single-quoted script string. The tests share only this sample call and
// the Base64 helper.
const QString OBJECT = QStringLiteral(R"({"method":"getFunctionList","callback":"cb"})");

QString base64(const QString& text)
{
    // Base64 output is plain ASCII, so Latin-1 loses nothing. It also holds no quote, brace or
    // parenthesis, which leaves the quotes around it as the only delimiters in those rows.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

TEST(JsBridgeMessage, PayloadOfCallTexts)
{
    struct Case {
        const char* name;
        QString text;
        QString method; // empty: dropped
    };
    const Case cases[] = {
        {"single-quoted JSON", "jsAsynCall('" + OBJECT + "')", "getFunctionList"},
        {"single-quoted Base64", "jsAsynCall('" + base64(OBJECT) + "')", "getFunctionList"},
        {"double-quoted Base64", "jsAsynCall(\"" + base64(OBJECT) + "\")", "getFunctionList"},
        {"unquoted object after a one-letter name", "f(" + OBJECT + ")", "getFunctionList"},
        {"nested objects keep their inner braces", R"(jsAsynCall('{"method":"m","a":{"b":{}}}'))", "m"},
        {"no closing parenthesis needed", "jsAsynCall('" + OBJECT, "getFunctionList"},
        {"parenthesis at index 0", "('" + OBJECT + "')", ""},
        {"brace at index 1", "f{\"method\":\"m\"}(", ""},
        {"no parenthesis", "jsAsynCall'" + OBJECT + "'", ""},
        {"no delimiters", "jsAsynCall(abc)", ""},
        {"one quote only", "jsAsynCall('abc)", ""},
        {"neither JSON nor Base64 of JSON", "jsAsynCall('not json')", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = payload(c.text);
        // An empty method in a row means that payload must return nothing at all, not an empty
        // object.
        EXPECT_EQ(!c.method.isEmpty(), object.has_value());
        if (object) {
            EXPECT_EQ(c.method, object->value("method").toString());
        }
    }

    // The flag tells text that was found but does not parse from text in which no payload was
    // found.
    bool invalidJson = false;
    EXPECT_FALSE(payload("jsAsynCall('not json')", &invalidJson));
    EXPECT_TRUE(invalidJson);
    // The flag is still true from the call above, so this also proves that payload resets it when
    // it drops a text for another reason.
    EXPECT_FALSE(payload("('" + OBJECT + "')", &invalidJson));
    EXPECT_FALSE(invalidJson);
    // The whole object arrives, nested members included.
    EXPECT_EQ(QJsonDocument::fromJson(R"({"method":"m","a":{"b":[1,"x"]}})").object(),
              payload(R"(jsAsynCall('{"method":"m","a":{"b":[1,"x"]}}'))").value());
}

TEST(JsBridgeMessage, OnlyMainFramesOfAllowedHttpsOriginsAreHeard)
{
    // The entries differ in form on purpose: a plain one, one with capitals and a trailing slash,
    // one without a port, and one with http, which stays refused although the rows ask for exactly
    // that origin.
    const QStringList allowed{"https://kwel.localhost:8444", "https://Account.Kwel.localhost:8443/",
                              "https://drive.kwel.localhost", "http://plain.kwel.localhost:8080"};
    const QVariantMap request{{"request", "jsAsynCall('{}')"}};
    const QVariantMap favicon{{"_native_client_api_request", "jsAsynCall('{}')"}};
    const QVariantMap neither{{"other", "jsAsynCall('{}')"}};
    // The key is right but its value is a number: it must be dropped, not converted to the text
    // "5".
    const QVariantMap numeric{{"request", 5}};

    struct Case {
        const char* name;
        QVariantMap body;
        QString origin;
        bool mainFrame;
        bool heard;
    };
    const Case cases[] = {
        {"allowed origin", request, "https://kwel.localhost:8444", true, true},
        {"host compared without case, path ignored", request, "https://account.kwel.localhost:8443", true, true},
        {"missing port means 443", request, "https://drive.kwel.localhost:443", true, true},
        {"an iframe of an allowed origin", request, "https://kwel.localhost:8444", false, false},
        {"another port", request, "https://kwel.localhost:8445", true, false},
        {"another host", request, "https://provider.localhost:8444", true, false},
        {"a look-alike host", request, "https://kwel.localhost.evil:8444", true, false},
        {"plain http even when listed", request, "http://plain.kwel.localhost:8080", true, false},
        {"http of an allowed host", request, "http://kwel.localhost:8444", true, false},
        {"opaque origin", request, "null", true, false},
        {"favicon notice from an allowed main frame", favicon, "https://kwel.localhost:8444", true, true},
        {"favicon notice from another origin", favicon, "https://provider.localhost:1", true, false},
        {"favicon notice from an iframe", favicon, "https://kwel.localhost:8444", false, false},
        {"no usable key", neither, "https://kwel.localhost:8444", true, false},
        {"request that is no text", numeric, "https://kwel.localhost:8444", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.heard, isDispatched(c.body, c.origin, c.mainFrame, allowed));
    }
    // The same call as the first row, which is heard there: an empty list allows nobody, rather
    // than everybody.
    EXPECT_FALSE(isDispatched(request, "https://kwel.localhost:8444", true, {}));
}

TEST(JsBridgeMessage, InternalKeyWinsOverRequest)
{
    // With both keys present, the result must be "b" and marked internal; "a" is ignored.
    const auto text = callText({{"request", "a"}, {"_native_client_api_request", "b"}});
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->internal);
    EXPECT_EQ("b", text->text);
}

TEST(JsBridgeMessage, CallbackNamePattern)
{
    // A name is one or more identifiers joined by single dots; each starts with a letter, an
    // underscore or a dollar sign, and digits may only follow.
    for (const char* name : {"cb", "_x", "$", "a1", "window.app.onList", "$a.b_c.$d"})
        EXPECT_TRUE(isValidCallbackName(name)) << name;
    // "a\n" matters because a regular expression's $ also matches just before a final newline, so
    // a pattern ending in a bare $ would accept it.
    for (const char* name :
         {"", "a;b", "f(1)//", "%2x", "1a", "a.", ".a", "a..b", "a b", "a\n", "a-b", "a['b']", "ünïcode", "a\u2028"})
        EXPECT_FALSE(isValidCallbackName(QString::fromUtf8(name))) << name;
}

TEST(JsBridgeMessage, EscapingForSingleQuotedStrings)
{
    struct Case {
        QString text;
        QString escaped;
    };
    // The fourth row fixes the order of work: a backslash and a quote become four characters, each
    // escaped once. Escaping quotes first and doubling backslashes afterwards would leave four
    // backslashes and a bare quote, which ends the string early. U+2028 and U+2029 are escaped
    // because older JavaScript engines take them for line ends inside a string.
    const Case cases[] = {
        {"plain", "plain"},
        {"it's", "it\\'s"},
        {"a\\b", "a\\\\b"},
        {"\\'", "\\\\\\'"},
        {"a\r\nb", "a\\r\\nb"},
        {QString::fromUtf8("x\u2028y\u2029z"), "x\\u2028y\\u2029z"},
        {QString::fromUtf8("漢字"), QString::fromUtf8("漢字")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.escaped, escapeForSingleQuotedString(c.text)) << c.text.toStdString();
}
