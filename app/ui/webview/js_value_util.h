#ifndef APP_UI_WEBVIEW_JS_VALUE_UTIL_H
#define APP_UI_WEBVIEW_JS_VALUE_UTIL_H

#include <QJsonValue>
#include <QVariant>

// Script values, as they cross the bridge in JSON, to QVariant. Any thread.
class JsValueUtil {
public:
    // Objects become QVariantMap and arrays QVariantList, converted recursively; strings QString; booleans
    // bool; whole numbers that a double holds exactly qlonglong, other numbers double; null and undefined an
    // invalid QVariant.
    static QVariant fromJsonValue(const QJsonValue& value);
};

#endif
