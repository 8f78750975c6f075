/*
 * Builds events and converts them to and from the JSON text they are stored as. A new event draws
 * a tick that is unique within the process and derives the id in its data from it. An event read
 * back takes its stored tick and data instead, so its identity survives the round trip. The only
 * shared state is the last tick handed out, which is atomic.
 */
#include "dzelevent.h"

#include "utils/crypt/dzelmd5.h"
#include "utils/dzelutils.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace dzelsdk {

std::atomic<long long> g_lastTick{0};

namespace {

const QString KEY_TYPE = QStringLiteral("type");
const QString KEY_ACCOUNT_ID = QStringLiteral("accountID");
const QString KEY_NAME = QStringLiteral("name");
const QString KEY_DATA = QStringLiteral("data");
const QString KEY_EVENT_TICK = QStringLiteral("eventTick");
const QString KEY_EVENT_COUNT = QStringLiteral("eventCount");
const QString KEY_FAIL_TIMES = QStringLiteral("failTimes");
const QString KEY_EVENT_ID = QStringLiteral("_event_id");

// Accepts only a decimal string. A JSON number converts to an empty string here and fails, so
// toJsonStr must go on writing these members as text.
bool parseDecimal(const QJsonValue& value, long long& out)
{
    bool ok = false;
    out = value.toString().toLongLong(&ok);
    return ok;
}

} // namespace

// One compare-and-swap step, since ticks are taken on the host's threads and the library's alike.
long long takeUniqueTick()
{
    const long long now = utils::currentTimestampLL();
    long long last = g_lastTick.load();
    long long tick = 0;
    do {
        // The result is always above the last tick, even when the clock stands still or steps
        // back: after 1000, a clock at 1000 or 990 gives 1001, and one at 1005 gives 1005. A
        // failed exchange reloads `last`, so the next round starts from the other thread's tick.
        tick = now > last ? now : last + 1;
    } while (!g_lastTick.compare_exchange_weak(last, tick));
    return tick;
}

DzelEvent::DzelEvent() : m_eventTick(takeUniqueTick())
{}

DzelEvent::DzelEvent(DcEventType type, const QString& name, const QString& accountID, const DzelDataHandle& data)
    : m_type(type), m_accountID(accountID), m_name(name), m_data(data), m_eventTick(takeUniqueTick())
{
    // Runs after the initialiser list, so the tick is already set. The id is stored inside the
    // data, and fromJsonStr gets it back without computing it.
    m_data.addKeyValue(KEY_EVENT_ID, DzelMD5().md5(utils::timestamp2Time(m_eventTick)));
}

// Leaves g_lastTick alone, so restoring old events does not affect the ticks of new ones.
DzelEvent::DzelEvent(StoredTick tick) : m_eventTick(tick.tick)
{}

bool DzelEvent::isValid() const
{
    return m_data.isValid();
}

QString DzelEvent::toJsonStr() const
{
    QJsonObject object;
    object.insert(KEY_TYPE, DzelHelper::enumEventType2Str(m_type));
    object.insert(KEY_ACCOUNT_ID, m_accountID);
    object.insert(KEY_NAME, m_name);
    object.insert(KEY_DATA, m_data.getJsonData());
    // Written as text because many JSON readers hold numbers as doubles, which lose digits above
    // 2^53.
    object.insert(KEY_EVENT_TICK, QString::number(m_eventTick));
    object.insert(KEY_EVENT_COUNT, QString::number(m_eventCount));
    object.insert(KEY_FAIL_TIMES, m_failTimes);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

DzelEvent DzelEvent::fromJsonStr(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        return DzelEvent();
    }
    const QJsonObject object = doc.object();
    const DcEventType type = DzelHelper::strEventType2Enum(object.value(KEY_TYPE).toString());
    const QString accountID = object.value(KEY_ACCOUNT_ID).toString();
    const QString name = object.value(KEY_NAME).toString();
    const QJsonValue data = object.value(KEY_DATA);
    long long tick = 0;
    long long count = 0;
    // All members are checked before an event is built, so a rejected text yields a default event
    // and never a half-filled one. An empty account is accepted, and a missing fail count reads as
    // 0.
    if (type == DCEVENTTYPE_NONE || name.isEmpty() || data.isNull() || data.isUndefined() ||
        !parseDecimal(object.value(KEY_EVENT_TICK), tick) || !parseDecimal(object.value(KEY_EVENT_COUNT), count)) {
        return DzelEvent();
    }
    DzelEvent event(StoredTick{tick});
    event.m_type = type;
    event.m_accountID = accountID;
    event.m_name = name;
    event.m_data = DzelDataHandle(data);
    event.m_eventCount = count;
    event.m_failTimes = object.value(KEY_FAIL_TIMES).toInt(0);
    return event;
}

} // namespace dzelsdk
