/*
 * Turns JSON values into the closest QVariant types by a recursive walk, and reads single request
 * members as text, accepting a number where a string is expected.
 */
#include "ui/webview/js_value_util.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Beyond 2^53 a double no longer holds every whole number, so the script's value may already be rounded.
const double LARGEST_EXACT_INTEGER = 9007199254740992.0;

} // namespace

QVariant JsValueUtil::fromJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJsonValue(it.value()));
        return map;
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJsonValue(element));
        return list;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // 3.0 becomes the integer 3, while 3.5 stays a double. The range test must come before the
        // cast, since converting a double that qlonglong cannot hold is undefined behaviour.
        if (std::trunc(number) == number && std::fabs(number) <= LARGEST_EXACT_INTEGER)
            return static_cast<qlonglong>(number);
        return number;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

QString JsValueUtil::memberText(const QJsonObject& request, const QString& key)
{
    const QJsonValue value = request.value(key);
    if (value.isString())
        return value.toString();
    // Going through QVariant writes a whole number without a fraction: 12 gives "12".
    if (value.isDouble())
        return value.toVariant().toString();
    return QString();
}
