#ifndef DZELSDK_DZELDATAHANDLE_H
#define DZELSDK_DZELDATAHANDLE_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace dzelsdk {

// One JSON value, the form in which every piece of structured data travels through the library: event
// payloads, the common header, batch documents, the device summary and the handles of the exported functions.
// A value type without a lock: a handle is used by one thread at a time and copied to cross threads.
class DzelDataHandle {
public:
    // Holds JSON null, so a fresh handle is not valid.
    DzelDataHandle() = default;
    explicit DzelDataHandle(const QJsonValue& value);

    // Neither null nor undefined.
    bool isValid() const;
    void clear();

    // The value becomes an object (a value that is not one reads as an empty object, dropping what it held)
    // with `key` inserted or replaced. Returns isValid() afterwards.
    bool addKeyValue(const QString& key, const QJsonValue& value);
    bool addKeyValue(const QString& key, const DzelDataHandle& value);
    // The value becomes an array (a value that is not one reads as an empty array) with `value` appended.
    bool appendData(const QJsonValue& value);
    bool appendData(const DzelDataHandle& value);
    // Replaces the value; returns isValid() afterwards.
    bool assignData(const QJsonValue& value);
    bool assignData(const DzelDataHandle& value);

    QJsonValue getJsonData() const;
    // Compact UTF-8 JSON of an array or an object; empty bytes for any other value.
    QByteArray serializeData() const;

    // JSON equality: the order in which keys were added does not matter.
    bool operator==(const DzelDataHandle& other) const;
    bool operator!=(const DzelDataHandle& other) const { return !(*this == other); }

private:
    QJsonValue m_value;
};

} // namespace dzelsdk

#endif
