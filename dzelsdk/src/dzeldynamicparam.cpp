#include "dzeldynamicparam.h"

#include "dzellog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>
#include <mutex>

namespace dzelsdk {

std::recursive_mutex g_mtx_updateDynamicParam;

namespace {

template <typename Integer> Integer saturated(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Compared as doubles: the integer type's maximum rounds up to a power of two that it cannot hold.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) {
        return std::numeric_limits<Integer>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) {
        return std::numeric_limits<Integer>::min();
    }
    return static_cast<Integer>(value);
}

// A JSON number truncated toward zero; numbers beyond 64 bits saturate. Integers keep every digit, since the
// parser holds them exactly and a double would round them.
int64_t truncated(const QJsonValue& value)
{
    const QVariant variant = value.toVariant();
    if (variant.userType() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    return saturated<int64_t>(value.toDouble());
}

// A version is any number, kept as the decimal text of its whole part; anything else is "0".
QString versionOf(const QJsonObject& section)
{
    const QJsonValue value = section.value(QLatin1String("version"));
    return QString::number(value.isDouble() ? truncated(value) : 0);
}

// A size must be a number with an integral value; anything else is 0. Sizes beyond 32 bits saturate.
int32_t sizeOf(const QJsonObject& section, const char* key)
{
    const QJsonValue value = section.value(QLatin1String(key));
    const QVariant variant = value.toVariant();
    if (variant.userType() == QMetaType::LongLong) {
        return static_cast<int32_t>(qBound<qint64>(std::numeric_limits<int32_t>::min(), variant.toLongLong(),
                                                   std::numeric_limits<int32_t>::max()));
    }
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number) {
        return 0;
    }
    return saturated<int32_t>(number);
}

// The section under `key` when it is a non-empty object; a missing, empty or wrongly typed one is skipped.
bool section(const QJsonObject& parent, const char* key, QJsonObject& out)
{
    out = parent.value(QLatin1String(key)).toObject();
    return !out.isEmpty();
}

DzelEventParam eventParamOf(const QJsonObject& entry)
{
    DzelEventParam param;
    param.name = entry.value(QLatin1String("name")).toString();
    param.disable = entry.value(QLatin1String("disable")).toBool(false);
    param.sendTimely = entry.value(QLatin1String("sendTimely")).toBool(false);
    param.sendUrls = entry.value(QLatin1String("sendUrls")).toString();
    for (const QJsonValue& attribute : entry.value(QLatin1String("encryptAttrs")).toArray()) {
        param.encryptAttrs.append(attribute.toString());
    }
    return param;
}

} // namespace

void DzelDynamicParam::updateDynamicParam(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(g_mtx_updateDynamicParam);
    parseParam(text);
}

bool DzelDynamicParam::parseParam(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcDzelsdk, "%s", qPrintable(error.errorString()));
        return false;
    }
    const QJsonObject reply = doc.object();

    QJsonObject uploadStrategy;
    if (section(reply, "uploadStrategy", uploadStrategy)) {
        m_uploadStrategy.version = versionOf(uploadStrategy);
        QJsonObject transportControl;
        if (section(uploadStrategy, "transportControl", transportControl)) {
            m_uploadStrategy.transportControl.gzipSize = sizeOf(transportControl, "gzipSize");
            m_uploadStrategy.transportControl.splitSize = sizeOf(transportControl, "splitSize");
        }
    }
    QJsonObject abTest;
    if (section(reply, "abTestTag", abTest)) {
        m_abTest.version = versionOf(abTest);
        m_abTest.name = abTest.value(QLatin1String("name")).toString();
        m_abTest.groupId = abTest.value(QLatin1String("groupId")).toString();
    }
    QJsonObject events;
    if (section(reply, "events", events)) {
        m_events.version = versionOf(events);
        // Entries of earlier replies stay; a newer entry of the same name shadows them.
        for (const QJsonValue& entry : events.value(QLatin1String("data")).toArray()) {
            if (!entry.toObject().isEmpty()) {
                m_events.events.append(eventParamOf(entry.toObject()));
            }
        }
    }
    QJsonObject sendUrls;
    if (section(reply, "sendUrls", sendUrls)) {
        m_sendUrls.version = versionOf(sendUrls);
        m_sendUrls.urls = sendUrls.value(QLatin1String("urls")).toString();
        m_sendUrls.debugUrls = sendUrls.value(QLatin1String("debugUrls")).toString();
    }

    m_dnsParseIp = reply.value(QLatin1String("dnsParseIp")).toString();
    const QJsonValue serverTime = reply.value(QLatin1String("serverTime"));
    m_serverTime = serverTime.isDouble() ? truncated(serverTime) : 0;
    m_dynamicUrl = reply.value(QLatin1String("dynamicUrl")).toString();
    m_valid = true;
    return true;
}

DzelEventParam DzelDynamicParam::getEventParam(const QString& name) const
{
    for (auto it = m_events.events.crbegin(); it != m_events.events.crend(); ++it) {
        if (it->name == name) {
            return *it;
        }
    }
    return DzelEventParam();
}

bool DzelDynamicParam::checkABTestTagExist(const QString& tag) const
{
    std::lock_guard<std::recursive_mutex> lock(g_mtx_updateDynamicParam);
    return m_valid && m_abTest.name == tag;
}

} // namespace dzelsdk
