#ifndef DZELSDK_DZELEVENT_H
#define DZELSDK_DZELEVENT_H

#include "dzeldatahandle.h"
#include "dzelhelper.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <atomic>

namespace dzelsdk {

// The last event tick handed out in this process (milliseconds since the Unix epoch); 0 at load.
extern std::atomic<long long> g_lastTick;

// The tick rule, any thread: now in milliseconds since the Unix epoch, or one past the last tick handed out when
// the clock has not moved on (many ticks in one millisecond, or a clock set back). No two calls in a process
// get the same value. Event ticks and request ids take their time from it.
long long takeUniqueTick();

// One statistics event: a type and a name, the account it belongs to, a payload object and a tick that is
// unique and strictly increasing within the process. A value type that queued signals carry between threads;
// events may be made on any thread.
class DzelEvent {
public:
    // An invalid event of type none with null data. It still takes a tick.
    DzelEvent();
    // Takes a tick and adds "_event_id" to the payload (which becomes an object): the MD5 of the tick's time
    // text, so that two events differ in it whenever their ticks do.
    DzelEvent(DcEventType type, const QString& name, const QString& accountID, const DzelDataHandle& data);

    // The payload is neither null nor undefined.
    bool isValid() const;

    DcEventType getEventType() const { return m_type; }
    QString getEventName() const { return m_name; }
    QString getAccountID() const { return m_accountID; }
    DzelDataHandle getDataHandle() const { return m_data; }
    long long getEventTick() const { return m_eventTick; }
    long long getEventCount() const { return m_eventCount; }
    void setEventCount(long long count) { m_eventCount = count; }
    void addFailTimers() { ++m_failTimes; }
    int getFailTimes() const { return m_failTimes; }

    // The stored form: compact JSON with "type", "accountID", "name", "data", "eventTick" and "eventCount"
    // (decimal texts) and "failTimes" (a number).
    QString toJsonStr() const;
    // The reverse, keeping the stored tick. An invalid event when the text is not an object, the type is not
    // general or count, the name is empty, the data is null or missing, or a tick or count is not a decimal
    // text.
    static DzelEvent fromJsonStr(const QString& text);

private:
    struct StoredTick {
        long long tick;
    };
    explicit DzelEvent(StoredTick tick);

    DcEventType m_type = DCEVENTTYPE_NONE;
    QString m_accountID;
    QString m_name;
    DzelDataHandle m_data;
    long long m_eventTick = 0;
    long long m_eventCount = 0;
    int m_failTimes = 0;
};

// Events that share one send-URL expression and one account id, in the order they were added.
struct DzelEventGroup {
    QString sendUrls;
    QString accountID;
    QList<DzelEvent> events;

    // Two groups are the same group when both texts are equal, whatever their events.
    bool isSameGroup(const DzelEventGroup& other) const
    {
        return sendUrls == other.sendUrls && accountID == other.accountID;
    }
};

} // namespace dzelsdk

Q_DECLARE_METATYPE(dzelsdk::DzelEvent)

#endif
