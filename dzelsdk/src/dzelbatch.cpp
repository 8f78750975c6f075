/*
 * Turns one group of statistics events into upload bodies. build copies the common header, adds
 * the group's members once, then walks the events in order: dropped ones are skipped, the others
 * become JSON entries with corrected times and, where listed, enciphered members. When a split
 * boundary is reached, the collected entries are closed into one upload; the last event closes
 * whatever remains. Event times and the upload time get the same server offset, so they stay
 * comparable.
 */
#include "dzelbatch.h"

#include "dzelhelper.h"
#include "utils/crypt/dzelaes.h"
#include "utils/crypt/dzelmd5.h"
#include "utils/crypt/dzelrsa.h"
#include "utils/dzelutils.h"

#include <QJsonArray>
#include <QJsonObject>

#include <climits>
#include <cstdint>
#include <vector>

namespace dzelsdk {

const QString ENCRYPTED_VERSION = QStringLiteral("20160113");

namespace {

// The largest gzip stream a batch may have; a batch whose stream would be longer goes out uncompressed.
const size_t GZIP_BUFFER_SIZE = 65535;
const int EVENT_KEY_LENGTH = 16;

long long saturatedSum(long long a, long long b)
{
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
        // passed: LLONG_MAX + 1 gives LLONG_MAX.
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    }
    return sum;
}

// Enciphers the listed members of one event object under a key of its own, which goes along wrapped under the
// server's public key. A member that is missing or not a string is enciphered as the empty string.
void encipherAttributes(QJsonObject& object, const QStringList& attributes)
{
    object.insert(QStringLiteral("_encrypted_version"), ENCRYPTED_VERSION);
    const QByteArray key = DzelAES().genRandomKey(EVENT_KEY_LENGTH);
    const DzelRSA rsa;
    object.insert(QStringLiteral("_encrypted_key"),
                  QString::fromLatin1(rsa.encryptData(key, rsa.getPublicKey()).toBase64()));
    for (const QString& attribute : attributes) {
        const QByteArray plain = object.value(attribute).toString().toUtf8();
        object.insert(attribute, QString::fromLatin1(DzelAES().encryptData(plain, key).toBase64()));
    }
    object.insert(QStringLiteral("_encrypted_fields"), attributes.join(QLatin1Char(',')));
}

// Compared as unsigned 64-bit values, so that a negative size never cuts or compresses.
bool unsignedGreater(long long a, long long b)
{
    return static_cast<uint64_t>(a) > static_cast<uint64_t>(b);
}

} // namespace

long long serverClock(long long localMs, long long serverTime, long long syncTime)
{
    if (serverTime <= 0) {
        return localMs;
    }
    // With serverTime 1000500 and syncTime 1000000 the offset is 500, so a localMs of 1000200
    // becomes 1000700.
    long long offset = 0;
    if (__builtin_sub_overflow(serverTime, syncTime, &offset)) {
        offset = syncTime < 0 ? LLONG_MAX : LLONG_MIN;
    }
    return saturatedSum(localMs, offset);
}

DzelBatchBuilder::DzelBatchBuilder(const DzelDataHandle& header, const QString& gid, const QString& did,
                                   const QString& sessionId, long long syncTime)
    : m_header(header), m_gid(gid), m_did(did), m_sessionId(sessionId), m_syncTime(syncTime)
{}

QList<DzelSendParam> DzelBatchBuilder::build(const DzelEventGroup& group, const DzelDynamicParam& params) const
{
    int consumed = 0;
    return build(group, params, INT_MAX, consumed);
}

QList<DzelSendParam> DzelBatchBuilder::build(const DzelEventGroup& group, const DzelDynamicParam& params,
                                             int maxBatches, int& consumed) const
{
    // The group's members are the same in every batch of it.
    DzelDataHandle document = m_header;
    const long long serverTime = params.getServerTimeStamp();
    document.addKeyValue(QStringLiteral("_gid"), m_gid);
    document.addKeyValue(QStringLiteral("_did"), m_did);
    document.addKeyValue(QStringLiteral("_aid"), group.accountID);
    document.addKeyValue(QStringLiteral("_ut"),
                         utils::timestamp2Time(serverClock(utils::currentTimestampLL(), serverTime, m_syncTime)));
    // A millisecond of its own: a server that drops repeated request ids would lose a group built in the same
    // millisecond as another.
    document.addKeyValue(QStringLiteral("_rid"), DzelMD5().md5(QString::number(takeUniqueTick())));

    const DzelTransportControl control = params.getTransportControl();
    const long long count = group.events.size();
    QList<DzelSendParam> uploads;
    QJsonArray entries;
    QList<DzelEvent> batchEvents;
    // Boundaries fall on positions in the group, dropped events counted; k numbers the boundary to
    // reach next. With a split size of 2, five events go out as 2, 2 and 1. If the second is
    // dropped, the first batch closes at the third event, holding events 1 and 3, and the next at
    // the fourth, holding event 4 alone.
    long long k = 1;
    for (long long i = 0; i < count; ++i) {
        const DzelEvent& event = group.events.at(static_cast<int>(i));
        const DzelEventParam entry = params.getEventParam(event.getEventName());
        // An empty name counts as no entry for this event, which is then kept whatever `disable`
        // says.
        const bool dropped = !entry.name.isEmpty() && entry.disable;
        if (!dropped) {
            entries.append(QJsonObject{
                {QStringLiteral("_type"), DzelHelper::enumEventType2Str(event.getEventType())},
                {event.getEventName(), eventObject(event, entry, params)},
            });
            batchEvents.append(event);
        }
        // Reached even when the last event was dropped, since entries of earlier events may still
        // be waiting.
        if (i == count - 1) {
            if (!entries.isEmpty()) {
                // The gzip rule weighs the whole group, not this batch: with a gzipSize of 10, 11
                // events leave the final batch uncompressed (10 is not above 10), while 12 ask for
                // compression.
                uploads.append(
                    batch(group, document, entries, batchEvents, unsignedGreater(count - 1, control.gzipSize)));
            }
        } else if (!dropped && !unsignedGreater(k * control.splitSize, i + 1)) {
            // A full batch; with a split size of 0 every event is one.
            uploads.append(batch(group, document, entries, batchEvents, true));
            if (uploads.size() >= maxBatches) {
                // A position, not the number of entries kept, so dropped events before the cut are
                // not offered again.
                consumed = static_cast<int>(i + 1);
                return uploads;
            }
            entries = QJsonArray();
            batchEvents.clear();
            ++k;
        }
    }
    consumed = static_cast<int>(count);
    return uploads;
}

QJsonObject DzelBatchBuilder::eventObject(const DzelEvent& event, const DzelEventParam& entry,
                                          const DzelDynamicParam& params) const
{
    // A payload that is not an object reads as an empty one. The members inserted below replace
    // payload members of the same name.
    QJsonObject object = event.getDataHandle().getJsonData().toObject();
    const long long serverTime = params.getServerTimeStamp();
    object.insert(QStringLiteral("_time"),
                  utils::timestamp2Time(serverClock(event.getEventTick(), serverTime, m_syncTime)));
    object.insert(QStringLiteral("_session_id"), m_sessionId);
    if (event.getEventType() == DCEVENTTYPE_COUNT) {
        // Kept as a string: encipherAttributes reads a JSON number as empty text, so a listed
        // `_count` would lose its value.
        object.insert(QStringLiteral("_count"), QString::number(event.getEventCount()));
    }
    if (!entry.name.isEmpty() && !entry.encryptAttrs.isEmpty()) {
        encipherAttributes(object, entry.encryptAttrs);
    }
    // Added after the cipher, so these two members go out readable even if the entry lists them.
    const DzelABTest abTest = params.getABTest();
    if (!abTest.name.isEmpty()) {
        object.insert(QStringLiteral("_abtest_name"), abTest.name);
        object.insert(QStringLiteral("_abtest_group_id"), abTest.groupId);
    }
    return object;
}

DzelSendParam DzelBatchBuilder::batch(const DzelEventGroup& group, DzelDataHandle document, const QJsonArray& entries,
                                      const QList<DzelEvent>& events, bool compress) const
{
    // `document` is this call's own copy, so one batch's entries do not reach the next.
    document.addKeyValue(QStringLiteral("_events"), entries);
    DzelSendParam param;
    param.body = document.serializeData().toBase64();
    if (compress) {
        std::vector<char> buffer(GZIP_BUFFER_SIZE);
        // Goes in as the buffer's capacity and comes back as the length of the stream.
        size_t size = buffer.size();
        if (DzelHelper::GzipDeflate(param.body.constData(), static_cast<size_t>(param.body.size()), buffer.data(),
                                    size)) {
            param.body = QByteArray(buffer.data(), static_cast<int>(size));
        } else {
            // The body is still the plain Base64 here, and the flag must agree with it, or the
            // upload would be marked as gzip.
            compress = false;
        }
    }
    param.compress = compress;
    param.urlExpression = group.sendUrls;
    param.relatedEventGroup = DzelEventGroup{group.sendUrls, group.accountID, events};
    return param;
}

} // namespace dzelsdk
