/*
 * Wraps one QJsonValue and edits it by copy: the adding methods take the value out as an object or
 * array, change that and put it back. The overloads that take another handle pass its value on to
 * these.
 */
#include "dzeldatahandle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dzelsdk {

DzelDataHandle::DzelDataHandle(const QJsonValue& value) : m_value(value)
{}

bool DzelDataHandle::isValid() const
{
    return !m_value.isNull() && !m_value.isUndefined();
}

void DzelDataHandle::clear()
{
    m_value = QJsonValue();
}

bool DzelDataHandle::addKeyValue(const QString& key, const QJsonValue& value)
{
    QJsonObject object = m_value.toObject();
    // An undefined `value` removes the key, as QJsonObject::insert does.
    object.insert(key, value);
    m_value = object;
    return isValid();
}

bool DzelDataHandle::addKeyValue(const QString& key, const DzelDataHandle& value)
{
    return addKeyValue(key, value.m_value);
}

bool DzelDataHandle::appendData(const QJsonValue& value)
{
    QJsonArray array = m_value.toArray();
    // `value` may be this handle's own: it is read before m_value is replaced, so [1] appended to
    // itself gives [1,[1]].
    array.append(value);
    m_value = array;
    return isValid();
}

bool DzelDataHandle::appendData(const DzelDataHandle& value)
{
    return appendData(value.m_value);
}

bool DzelDataHandle::assignData(const QJsonValue& value)
{
    m_value = value;
    return isValid();
}

bool DzelDataHandle::assignData(const DzelDataHandle& value)
{
    return assignData(value.m_value);
}

QJsonValue DzelDataHandle::getJsonData() const
{
    return m_value;
}

QByteArray DzelDataHandle::serializeData() const
{
    if (m_value.isObject()) {
        return QJsonDocument(m_value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (m_value.isArray()) {
        return QJsonDocument(m_value.toArray()).toJson(QJsonDocument::Compact);
    }
    return QByteArray();
}

bool DzelDataHandle::operator==(const DzelDataHandle& other) const
{
    return m_value == other.m_value;
}

} // namespace dzelsdk
