/*
 * Checks how events get their tick and id, how they are written to JSON text and read back, and
 * when two event groups count as the same. A newly constructed event takes the next value of the
 * process-wide counter g_lastTick, and its id is a digest of that tick's time, while fromJsonStr
 * restores a stored tick and leaves the counter alone. The tests share this counter and one of
 * them pushes it ahead of the clock, so ticks are compared with each other or with g_lastTick, not
 * with the current time.
 */
#include "dzelevent.h"

#include "utils/crypt/dzelmd5.h"
#include "utils/dzelutils.h"

#include "dzeltest.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

using dzelsdk::DzelDataHandle;
using dzelsdk::DzelEvent;

namespace {

bool isDigest(const QString& text)
{
    // \z matches only at the very end of the text, whereas $ would also accept a digest followed
    // by a newline.
    return QRegularExpression("\\A[0-9a-f]{32}\\z").match(text).hasMatch();
}

// An event without the key, or whose payload is not an object, gives an empty string here, which
// isDigest then rejects.
QString eventId(const DzelEvent& event)
{
    return event.getDataHandle().getJsonData().toObject().value("_event_id").toString();
}

TEST(DzelEvent, TicksIncreaseEvenWhenTheClockDoesNot)
{
    // Events built back to back can fall into the same millisecond, so a tick copied straight from
    // the clock could repeat.
    const DzelEvent first(dzelsdk::DCEVENTTYPE_GENERAL, "a", "", DzelDataHandle());
    const DzelEvent second(dzelsdk::DCEVENTTYPE_GENERAL, "b", "", DzelDataHandle());
    const DzelEvent third;
    EXPECT_LT(first.getEventTick(), second.getEventTick());
    EXPECT_LT(second.getEventTick(), third.getEventTick());
    EXPECT_EQ(third.getEventTick(), dzelsdk::g_lastTick.load());

    // As after the clock was set back an hour.
    const long long ahead = dzelsdk::utils::currentTimestampLL() + 3600 * 1000;
    // The counter is now 3,600,000 ms ahead of the clock, so the next ticks must come from
    // counting up by one. It is not set back afterwards.
    dzelsdk::g_lastTick = ahead;
    EXPECT_EQ(ahead + 1, DzelEvent(dzelsdk::DCEVENTTYPE_COUNT, "c", "", DzelDataHandle()).getEventTick());
    EXPECT_EQ(ahead + 2, DzelEvent().getEventTick());
}

TEST(DzelEvent, TicksFromFourThreadsAreUnique)
{
    const int perThread = 5000;
    std::vector<std::vector<long long>> ticks(4);
    std::vector<std::thread> threads;
    for (auto& own : ticks) {
        // Each thread writes only to its own vector, so the tick counter is the only thing they
        // contend for.
        threads.emplace_back([&own] {
            for (int i = 0; i < perThread; ++i) {
                own.push_back(DzelEvent().getEventTick());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<long long> all;
    for (const auto& own : ticks) {
        // is_sorted also accepts equal neighbours, so a repeated tick is caught by the size of the
        // set below.
        EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
        all.insert(own.begin(), own.end());
    }
    // The set drops duplicates, so it reaches 4 * 5000 = 20,000 entries only if no tick was handed
    // out twice.
    EXPECT_EQ(4u * perThread, all.size());
}

TEST(DzelEvent, TheEventIdIsTheDigestOfTheTickTime)
{
    const DzelEvent event(dzelsdk::DCEVENTTYPE_GENERAL, "n", "acc", DzelDataHandle());
    const QJsonObject data = event.getDataHandle().getJsonData().toObject();
    // The payload was empty, so the id is the only key that construction adds.
    EXPECT_EQ(QStringList{"_event_id"}, data.keys());
    EXPECT_TRUE(isDigest(eventId(event)));
    EXPECT_EQ(dzelsdk::DzelMD5().md5(dzelsdk::utils::timestamp2Time(event.getEventTick())), eventId(event));
    EXPECT_TRUE(event.isValid());
    EXPECT_FALSE(DzelEvent().isValid());

    // The milliseconds tell events of one second apart.
    const DzelEvent next(dzelsdk::DCEVENTTYPE_GENERAL, "n", "acc", DzelDataHandle());
    EXPECT_NE(eventId(event), eventId(next));

    // An array payload becomes an object, like every payload.
    DzelDataHandle list;
    list.appendData(QJsonValue(1));
    // The element 1 of the array is not carried over; only the id remains.
    EXPECT_EQ(QStringList{"_event_id"},
              DzelEvent(dzelsdk::DCEVENTTYPE_COUNT, "n", "", list).getDataHandle().getJsonData().toObject().keys());
}

TEST(DzelEvent, TheStoredFormComesBackWhole)
{
    DzelDataHandle data;
    data.addKeyValue("page", "首页");
    DzelEvent event(dzelsdk::DCEVENTTYPE_COUNT, "open", "account-1", data);
    event.setEventCount(-5);
    event.addFailTimers();
    event.addFailTimers();

    const QString stored = event.toJsonStr();
    // None of the values holds a space, so a space could only come from indented JSON.
    EXPECT_FALSE(stored.contains(' '));
    const QJsonObject form = QJsonDocument::fromJson(stored.toUtf8()).object();
    // QJsonObject returns its keys sorted, hence the alphabetical list.
    EXPECT_EQ((QStringList{"accountID", "data", "eventCount", "eventTick", "failTimes", "name", "type"}), form.keys());
    EXPECT_EQ("count", form.value("type").toString());
    // toString() gives an empty string for a JSON number, so this also proves that the count is
    // stored as text, as is the tick; failTimes is a number.
    EXPECT_EQ("-5", form.value("eventCount").toString());
    EXPECT_EQ(QString::number(event.getEventTick()), form.value("eventTick").toString());
    EXPECT_EQ(2, form.value("failTimes").toInt());

    const long long lastTick = dzelsdk::g_lastTick.load();
    const DzelEvent back = DzelEvent::fromJsonStr(stored);
    EXPECT_EQ(lastTick, dzelsdk::g_lastTick.load()) << "a stored event keeps its tick and takes none";
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(event.getEventType(), back.getEventType());
    EXPECT_EQ(event.getEventName(), back.getEventName());
    EXPECT_EQ(event.getAccountID(), back.getAccountID());
    EXPECT_EQ(event.getDataHandle(), back.getDataHandle());
    EXPECT_EQ(event.getEventTick(), back.getEventTick());
    EXPECT_EQ(event.getEventCount(), back.getEventCount());
    EXPECT_EQ(event.getFailTimes(), back.getFailTimes());
    EXPECT_EQ(stored, back.toJsonStr());
}

TEST(DzelEvent, StoredFormsThatAreRefused)
{
    const QString good = R"({"type":"general","accountID":"a","name":"n","data":{"k":"v"},"eventTick":"17",)"
                         R"("eventCount":"0","failTimes":0})";
    // The unchanged text must be accepted, or the refusals below would prove nothing.
    ASSERT_TRUE(DzelEvent::fromJsonStr(good).isValid());
    struct Case {
        const char* name;
        QString from;
        QString to;
    };
    // Each case swaps one fragment of the good text. 0x11 is 17 in hexadecimal, so it is the
    // notation that is refused and not the value; the last case keeps just {"type":"general","a.
    const Case cases[] = {
        {"flow type", R"("type":"general")", R"("type":"flow")"},
        {"type as a number", R"("type":"general")", R"("type":1)"},
        {"empty name", R"("name":"n")", R"("name":"")"},
        {"no name", R"("name":"n",)", ""},
        {"null data", R"("data":{"k":"v"})", R"("data":null)"},
        {"no data", R"("data":{"k":"v"},)", ""},
        {"tick as a number", R"("eventTick":"17")", R"("eventTick":17)"},
        {"tick not decimal", R"("eventTick":"17")", R"("eventTick":"0x11")"},
        {"count missing", R"("eventCount":"0",)", ""},
        {"an array", good, "[" + good + "]"},
        {"not JSON", good, good.left(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = good;
        text.replace(c.from, c.to);
        // Guards the table: a fragment that no longer occurs in the good text would leave it
        // unchanged.
        ASSERT_NE(good, text);
        EXPECT_FALSE(DzelEvent::fromJsonStr(text).isValid());
    }

    // What may be missing: the account id, and failTimes, which then reads 0.
    const DzelEvent lean =
        DzelEvent::fromJsonStr(R"({"type":"count","name":"n","data":[],"eventTick":"5","eventCount":"9"})");
    EXPECT_TRUE(lean.isValid());
    EXPECT_EQ("", lean.getAccountID());
    EXPECT_EQ(0, lean.getFailTimes());
    EXPECT_EQ(9, lean.getEventCount());
}

TEST(DzelEventGroup, GroupsAreTheSameByExpressionAndAccount)
{
    dzelsdk::DzelEventGroup group{"u1 or u2", "acc", {DzelEvent()}};
    // The list of events plays no part: one event against none is still the same group.
    EXPECT_TRUE(group.isSameGroup({"u1 or u2", "acc", {}}));
    EXPECT_FALSE(group.isSameGroup({"u1 or u2", "other", {DzelEvent()}}));
    EXPECT_FALSE(group.isSameGroup({"u1", "acc", {DzelEvent()}}));
}

} // namespace
