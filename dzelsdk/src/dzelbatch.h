#ifndef DZELSDK_DZELBATCH_H
#define DZELSDK_DZELBATCH_H

#include "dzeldatahandle.h"
#include "dzeldynamicparam.h"
#include "dzelevent.h"
#include "dzelsender.h"

#include <QList>
#include <QString>

namespace dzelsdk {

// Version of the attribute cipher that batches name.
extern const QString ENCRYPTED_VERSION;

// `localMs` on the server's clock: moved by the server time of the last parameter reply less the local clock at
// its request. Without a positive server time nothing is moved (the offset would put times near 1970); a sum
// beyond 64 bits saturates.
long long serverClock(long long localMs, long long serverTime, long long syncTime);

// Turns one event group into its uploads: split by the server's split size, each batch one document (the common
// header, the group's members and one entry per event, listed attributes enciphered under a fresh key per
// event), sent as the Base64 of its JSON, gzip-compressed when the server's rule asks and it fits. Used on the
// statistics thread.
class DzelBatchBuilder {
public:
    // The session's common header and identity, and its local clock at the last parameter request.
    DzelBatchBuilder(const DzelDataHandle& header, const QString& gid, const QString& did, const QString& sessionId,
                     long long syncTime);

    // One send parameter per batch, in order, each with the group's expression and its own events; the
    // callback is left for the caller. Disabled events are dropped; a group of only such events gives none.
    QList<DzelSendParam> build(const DzelEventGroup& group, const DzelDynamicParam& params) const;
    // The same, but stops after `maxBatches` batches (at least one): `consumed` tells how many of the group's
    // events, from its front and dropped ones included, went into them. The rest are another group's to send.
    QList<DzelSendParam> build(const DzelEventGroup& group, const DzelDynamicParam& params, int maxBatches,
                               int& consumed) const;

private:
    QJsonObject eventObject(const DzelEvent& event, const DzelEventParam& entry, const DzelDynamicParam& params) const;
    DzelSendParam batch(const DzelEventGroup& group, DzelDataHandle document, const QJsonArray& entries,
                        const QList<DzelEvent>& events, bool compress) const;

    DzelDataHandle m_header;
    QString m_gid;
    QString m_did;
    QString m_sessionId;
    long long m_syncTime;
};

} // namespace dzelsdk

#endif
