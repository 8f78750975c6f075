/*
 * Builds upload batches from small hand-made events and server parameters, then decodes the bodies
 * to check how events were cut, compressed, stamped and enciphered. Input runs through
 * parameters(), general() and group() into build(). The results come back through documentOf(),
 * which undoes gzip and Base64, and eventsOf(), which indexes the events by name. Every build uses
 * a fresh builder with the same ids and sync time, so the tests carry no builder state over.
 * Request ids are the exception: they must differ between all groups of the process.
 */
#include "dzelbatch.h"
#include "dzelhelper.h"
#include "utils/crypt/dzelmd5.h"
#include "utils/dzelutils.h"

#include "dzeltest.h"
#include "support/randombytes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <climits>
#include <vector>

using dzelsdk::DzelBatchBuilder;
using dzelsdk::DzelDataHandle;
using dzelsdk::DzelDynamicParam;
using dzelsdk::DzelEvent;
using dzelsdk::DzelEventGroup;
using dzelsdk::DzelSendParam;

namespace {

// A fixed sync time makes clock shifts exact: a server time 3600000 above it must move an event by
// one hour.
const long long SYNC_TIME = 1700000000000;

// Parameters with the given sizes, an entry that disables "off" and one that enciphers "phone" and "mail" of
// "secret", plus whatever `extra` adds.
DzelDynamicParam parameters(int splitSize, int gzipSize, const QJsonObject& extra = {})
{
    QJsonObject reply{
        {"uploadStrategy",
         QJsonObject{{"version", 1},
                     {"transportControl", QJsonObject{{"gzipSize", gzipSize}, {"splitSize", splitSize}}}}},
        {"events",
         QJsonObject{{"version", 1},
                     {"data",
                      QJsonArray{QJsonObject{{"name", "off"}, {"disable", true}},
                                 QJsonObject{{"name", "secret"}, {"encryptAttrs", QJsonArray{"phone", "mail"}}}}}}},
    };
    // Inserting replaces a member of the same name, so `extra` can override the defaults as well
    // as add to them.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        reply.insert(it.key(), it.value());
    }
    DzelDynamicParam params;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function has
    // to return one.
    EXPECT_TRUE(params.parseParam(QString::fromUtf8(QJsonDocument(reply).toJson())));
    return params;
}

DzelEvent general(const QString& name, const QJsonObject& data = {{"k", "v"}})
{
    // The account matches the one in group(), and the default data gives each event a member to
    // carry.
    return DzelEvent(dzelsdk::DCEVENTTYPE_GENERAL, name, "acc", DzelDataHandle(data));
}

DzelEventGroup group(const QList<DzelEvent>& events)
{
    return DzelEventGroup{"https://stats.example.com/upload", "acc", events};
}

DzelBatchBuilder builder()
{
    DzelDataHandle header;
    // A header member ends up at the top level of each upload document, beside the ids.
    header.addKeyValue("_p", "10");
    return DzelBatchBuilder(header, "gid-1", "did-1", "session-1", SYNC_TIME);
}

QList<DzelSendParam> build(const DzelEventGroup& events, const DzelDynamicParam& params)
{
    // This form of build() takes no bound on the batches and turns the whole group into uploads.
    return builder().build(events, params);
}

// The upload document of a batch, through gunzip when it is compressed.
QJsonObject documentOf(const DzelSendParam& param)
{
    QByteArray base64 = param.body;
    if (param.compress) {
        std::vector<char> plain(1 << 20);
        // `size` goes in as the room in the buffer, 1,048,576 bytes, and comes back as the length
        // of the inflated text. A document whose Base64 text is longer than that would not fit.
        size_t size = plain.size();
        EXPECT_TRUE(dzelsdk::DzelHelper::GzipInflate(param.body.constData(), param.body.size(), plain.data(), size));
        base64 = QByteArray(plain.data(), static_cast<int>(size));
    }
    return QJsonDocument::fromJson(QByteArray::fromBase64(base64)).object();
}

// The event objects of a batch, keyed by name.
QJsonObject eventsOf(const DzelSendParam& param)
{
    QJsonObject events;
    for (const QJsonValue& value : documentOf(param).value("_events").toArray()) {
        const QJsonObject entry = value.toObject();
        // Each entry has "_type" and one member named after the event. Two events of the same name
        // would collapse into one here, so tests that repeat a name read the "_events" array
        // instead.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() != "_type") {
                events.insert(it.key(), it.value());
            }
        }
    }
    return events;
}

TEST(DzelBatchBuilder, SplitsAndCompressesByTheServersSizes)
{
    struct Case {
        const char* name;
        const char* events; // one letter per event; "d" is disabled
        int split;
        int gzip;
        const char* batches; // per batch: its event letters and "z" (gzip) or "p" (plain)
        int maxBatches = 0;  // 0: as many as the group makes
        int consumed = 0;    // with maxBatches: the events that went into them, from the front
    };
    // Disabled events count towards a cut but are not sent. In "dabc" by 2 the first two places
    // are d and a, so a goes alone; in "adbc" the second place is disabled, so the cut waits for
    // b. A batch ended by a cut with events still to come is compressed whatever the gzip size, as
    // "ab:z" with gzip 100 shows. For the last batch its own size is not what counts: the lone h
    // is compressed at gzip 1, while five events at gzip 5 stay plain.
    const Case cases[] = {
        {"7 events by 3, gzip over 1", "abcefgh", 3, 1, "abc:z efg:z h:z"},
        {"5 events by 10, gzip over 5", "abcef", 10, 5, "abcef:p"},
        {"7 events by 10, gzip over 5", "abcefgh", 10, 5, "abcefgh:z"},
        {"split 0: each alone, the last by the rule", "abc", 0, 5, "a:z b:z c:p"},
        {"split 0 with gzip 1", "abc", 0, 1, "a:z b:z c:z"},
        {"a negative split never cuts", "abce", -1, 1, "abce:z"},
        {"a negative gzip never compresses the last", "abce", 10, -1, "abce:p"},
        {"a disabled first event", "dabc", 2, 0, "a:z bc:z"},
        {"a cut on a disabled event moves to the next", "adbc", 2, 0, "ab:z c:z"},
        {"a disabled last event still ends the batch", "abd", 10, 5, "ab:p"},
        {"an only event that is disabled", "d", 10, 5, ""},
        {"two batches at most: the rest waits", "abcefgh", 3, 1, "abc:z efg:z", 2, 6},
        {"one batch at most, past a disabled event", "adbce", 2, 0, "ab:z", 1, 3},
        {"more batches allowed than made", "abcef", 2, 100, "ab:z ce:z f:p", 5, 5},
        {"the last batch within the bound", "abce", 2, 100, "ab:z ce:p", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<DzelEvent> events;
        // The letters in a row must be distinct and ascending, because they are compared below
        // with the keys of a QJsonObject, which come back sorted.
        for (const char letter : QByteArray(c.events)) {
            events.append(general(letter == 'd' ? QString("off") : QString(QChar(letter))));
        }
        QStringList batches;
        // The start value of -1 shows that the unbounded form reports nothing. With a bound,
        // skipped events count as consumed: "adbce" with one batch uses a, d and b, so 3, though
        // just two were sent.
        int consumed = -1;
        const QList<DzelSendParam> uploads = c.maxBatches == 0
            ? build(group(events), parameters(c.split, c.gzip))
            : builder().build(group(events), parameters(c.split, c.gzip), c.maxBatches, consumed);
        EXPECT_EQ(c.maxBatches == 0 ? -1 : c.consumed, consumed);
        for (const DzelSendParam& param : uploads) {
            QString letters;
            // The related group lists the events that were sent. A disabled one left in it would
            // add "off" to the letters and fail the comparison.
            for (const DzelEvent& event : param.relatedEventGroup.events) {
                letters += event.getEventName();
            }
            // Splitting on an empty text also gives an empty part at either end, hence the skip.
            EXPECT_EQ(QStringList(letters.split("", Qt::SkipEmptyParts)), eventsOf(param).keys());
            // These are the two leading bytes of gzip data. Base64 text cannot begin with them, so
            // the flag has to agree with the body in both directions.
            EXPECT_EQ(param.compress, param.body.startsWith("\x1f\x8b"));
            EXPECT_EQ("https://stats.example.com/upload", param.urlExpression);
            EXPECT_EQ("acc", param.relatedEventGroup.accountID);
            batches.append(letters + (param.compress ? ":z" : ":p"));
        }
        EXPECT_EQ(QString(c.batches), batches.join(" "));
    }
}

TEST(DzelBatchBuilder, BatchesOfAGroupShareItsMembers)
{
    // Three events cut by 2 give the batches "ab" and "c", the smallest group with two documents
    // to compare.
    const QList<DzelSendParam> uploads =
        build(group({general("a"), general("b"), general("c")}), parameters(2, 100, {{"serverTime", 0}}));
    ASSERT_EQ(2, uploads.size());
    const QJsonObject first = documentOf(uploads[0]);
    const QJsonObject second = documentOf(uploads[1]);
    // The request id and upload time belong to the group, not to the batch, so taking either once
    // per batch would break this.
    for (const char* key : {"_p", "_gid", "_did", "_aid", "_ut", "_rid"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(first.value(key).toString().isEmpty());
        EXPECT_EQ(first.value(key), second.value(key));
    }
    EXPECT_EQ("gid-1", first.value("_gid").toString());
    EXPECT_EQ("did-1", first.value("_did").toString());
    EXPECT_EQ("acc", first.value("_aid").toString());
    EXPECT_NE(first.value("_events"), second.value("_events"));
    EXPECT_EQ("general", first.value("_events").toArray().at(0).toObject().value("_type").toString());
}

// Groups built one right after another, many in one millisecond, each get a request id of their own: the MD5 of
// a millisecond text taken by the tick rule, never one that another group of the process had.
TEST(DzelBatchBuilder, GroupsBuiltInOneMillisecondGetTheirOwnRequestIds)
{
    const DzelDynamicParam params = parameters(50, 100);
    const long long start = dzelsdk::utils::currentTimestampLL();
    QSet<QString> ids;
    const int groups = 200;
    for (int i = 0; i < groups; ++i) {
        // A set drops duplicates, so 200 ids at the end mean that no two groups shared one.
        ids.insert(documentOf(build(group({general("e")}), params).at(0)).value("_rid").toString());
    }
    EXPECT_EQ(groups, ids.size());

    // Each is the digest of a millisecond text near the time of building.
    QSet<QString> digests;
    // Ids may run ahead of the clock when many groups fall in one millisecond, so the search goes
    // 4 * 200 = 800 ms past the present. The clock is read again on each pass, so the bound moves
    // along while the digests are computed.
    for (long long ms = start; ms <= dzelsdk::utils::currentTimestampLL() + 4 * groups; ++ms) {
        digests.insert(dzelsdk::DzelMD5().md5(QString::number(ms)));
    }
    for (const QString& id : ids) {
        EXPECT_TRUE(digests.contains(id)) << id.toStdString();
    }
}

TEST(DzelBatchBuilder, EventMembersAndCountEvents)
{
    DzelEvent counted(dzelsdk::DCEVENTTYPE_COUNT, "clicks", "acc", DzelDataHandle());
    counted.setEventCount(3);
    // The data members are written beside the builder's own, so k and n must appear in the event
    // object next to "_time" and the ids.
    const DzelEvent plain = general("a", {{"k", "v"}, {"n", "2"}});
    const QList<DzelSendParam> uploads = build(group({counted, plain}), parameters(10, 100));
    ASSERT_EQ(1, uploads.size());
    const QJsonArray entries = documentOf(uploads[0]).value("_events").toArray();
    EXPECT_EQ("count", entries.at(0).toObject().value("_type").toString());
    const QJsonObject count = entries.at(0).toObject().value("clicks").toObject();
    EXPECT_EQ((QStringList{"_count", "_event_id", "_session_id", "_time"}), count.keys());
    // The count is written as text: a JSON number 3 would not equal this value.
    EXPECT_EQ(QJsonValue("3"), count.value("_count"));
    EXPECT_EQ("session-1", count.value("_session_id").toString());
    // From here on this local name hides the helper general(), so events have to be made above it.
    const QJsonObject general = entries.at(1).toObject().value("a").toObject();
    EXPECT_EQ((QStringList{"_event_id", "_session_id", "_time", "k", "n"}), general.keys());
    EXPECT_FALSE(general.contains("_abtest_name"));
}

TEST(DzelBatchBuilder, EventTimesMoveToTheServersClockOnlyWithAPositiveServerTime)
{
    const DzelEvent event = general("a");
    // The same event is built each time, so its tick stays fixed and a difference in the result
    // comes from the server time alone.
    const auto timeOf = [&event](const QJsonValue& serverTime) {
        return eventsOf(build(group({event}), parameters(10, 100, {{"serverTime", serverTime}})).at(0))
            .value("a")
            .toObject()
            .value("_time")
            .toString();
    };
    EXPECT_EQ(dzelsdk::utils::timestamp2Time(event.getEventTick()), timeOf(0));
    EXPECT_EQ(dzelsdk::utils::timestamp2Time(event.getEventTick()), timeOf(-5));
    EXPECT_EQ(dzelsdk::utils::timestamp2Time(event.getEventTick() + 3600000), timeOf(double(SYNC_TIME + 3600000)));

    struct Case {
        long long local;
        long long server;
        long long sync;
        long long expected;
    };
    // With a positive server time the result is local + server - sync: 1000 + 2000 - 500 = 2500,
    // and 1000 + 200 - 500 = 700, so the clock can also move back. A server time of 0 leaves the
    // local time alone. The last two rows would leave the range of long long and must stop at its
    // limits, since signed overflow is undefined.
    const Case cases[] = {
        {1000, 0, 500, 1000},
        {1000, 2000, 500, 2500},
        {1000, 200, 500, 700},
        {LLONG_MAX - 1, LLONG_MAX, 1, LLONG_MAX},
        {LLONG_MIN + 1, 1, LLONG_MAX, LLONG_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, dzelsdk::serverClock(c.local, c.server, c.sync)) << c.local << " " << c.server;
    }
}

TEST(DzelBatchBuilder, ListedAttributesAreEncipheredPerEvent)
{
    const QList<DzelSendParam> uploads = build(group({general("secret", {{"phone", "13800000000"}, {"k", "v"}}),
                                                      general("secret", {{"phone", "13800000000"}})}),
                                               parameters(10, 100));
    // Both events are called "secret", so they are told apart by their place in the array.
    const QJsonArray entries = documentOf(uploads.at(0)).value("_events").toArray();
    ASSERT_EQ(2, entries.size());
    const QJsonObject first = entries.at(0).toObject().value("secret").toObject();
    const QJsonObject second = entries.at(1).toObject().value("secret").toObject();
    EXPECT_EQ("20160113", first.value("_encrypted_version").toString());
    // The field list names what the parameters ask for, not what the event had: "mail" is listed
    // although neither event carries it. Members outside the list, such as k, stay readable.
    EXPECT_EQ("phone,mail", first.value("_encrypted_fields").toString());
    EXPECT_EQ("v", first.value("k").toString());
    // One block each: the phone number and the empty text of the missing member.
    EXPECT_EQ(16, QByteArray::fromBase64(first.value("phone").toString().toLatin1()).size());
    EXPECT_EQ(16, QByteArray::fromBase64(first.value("mail").toString().toLatin1()).size());
    // A key of its own per event, so the same phone number enciphers differently.
    EXPECT_NE(first.value("phone"), second.value("phone"));
    EXPECT_TRUE(first.contains("_encrypted_key"));
}

TEST(DzelBatchBuilder, AbTestMembersFollowTheParameters)
{
    const QJsonObject event =
        eventsOf(
            build(group({general("a")}),
                  parameters(10, 100, {{"abTestTag", QJsonObject{{"version", 2}, {"name", "exp"}, {"groupId", "g7"}}}}))
                .at(0))
            .value("a")
            .toObject();
    EXPECT_EQ("exp", event.value("_abtest_name").toString());
    EXPECT_EQ("g7", event.value("_abtest_group_id").toString());
}

// A stream that would not fit in 65,535 bytes goes out as the plain Base64 text.
TEST(DzelBatchBuilder, ABatchTooLargeToCompressGoesPlain)
{
    // Hex keeps the random bytes valid as JSON text. The 140,000 digits still hold 70,000 bytes of
    // randomness, more than 65,535, so no compression can bring the batch under the limit.
    const QString noise = QString::fromLatin1(QByteArray::fromStdString(testsupport::randomBytes(70000, 7)).toHex());
    const QList<DzelSendParam> uploads =
        build(group({general("a", {{"noise", noise}}), general("b")}), parameters(10, 0));
    ASSERT_EQ(1, uploads.size());
    // Two events with a gzip size of 0 would normally be compressed, so the plain form here comes
    // from the size of the stream alone.
    EXPECT_FALSE(uploads[0].compress);
    // The fallback must lose nothing: the whole text has to come back from the plain body.
    EXPECT_EQ(noise, eventsOf(uploads[0]).value("a").toObject().value("noise").toString());
}

} // namespace
