#ifndef APP_UI_WEBVIEW_JS_VALUE_UTIL_H
#define APP_UI_WEBVIEW_JS_VALUE_UTIL_H

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// Script values, as they cross the bridge in JSON, to QVariant. Any thread.
class JsValueUtil {
public:
    // Objects become QVariantMap and arrays QVariantList, converted recursively; strings QString; booleans
    // bool; whole numbers that a double holds exactly qlonglong, other numbers double; null and undefined an
    // invalid QVariant.
    static QVariant fromJsonValue(const QJsonValue& value);
    // A member of a page request read as text: a string as it is, a number as its decimal text, anything else
    // (or nothing) as "".
    static QString memberText(const QJsonObject& request, const QString& key);
};

#endif
