#include "nubokit/secretmask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "json/jsonqtvalue.h"
#include "json/jsonutil.h"
#include "utils/stringutil.h"

namespace nubokit {

const char* const SECRET_MASK = "***";

namespace {

const char* const SECRET_NAMES[] = {
    "password",      "zorv_sid",   "secretkey", "secret_key", "token",   "access_token",
    "refresh_token", "ssid",       "mac_key",   "smscode",    "sessiontoken", "secure_key",
    "chkcode",       "appkey",     "x-amz-security-token", "uptoken",
};

QJsonValue masked(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            it.value() = isSecretName(it.key().toStdString()) ? QJsonValue(QLatin1String(SECRET_MASK))
                                                                : masked(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            *it = masked(*it);
        }
        return array;
    }
    return value;
}

} // namespace

bool isSecretName(const std::string& name)
{
    for (const char* secret : SECRET_NAMES) {
        if (isEqualsIgnoreCase(name, secret)) {
            return true;
        }
    }
    return false;
}

std::string maskSecretMembers(const JsonQtValue& value)
{
    const QJsonValue& content = value.constRef();
    if (content.isObject()) {
        return QJsonDocument(masked(content).toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
    if (content.isArray()) {
        return QJsonDocument(masked(content).toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    return toString(value);
}

} // namespace nubokit
