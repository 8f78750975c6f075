#ifndef DZELSDK_DZELDYNAMICPARAM_H
#define DZELSDK_DZELDYNAMICPARAM_H

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

namespace dzelsdk {

// Serialises merges of the server parameters with the A/B-test question that host threads ask.
extern std::recursive_mutex g_mtx_updateDynamicParam;

// Send-URL expressions: the general one and the one for debug mode.
struct DzelSendUrls {
    QString version = QStringLiteral("0");
    QString debugUrls;
    QString urls;
};

struct DzelTransportControl {
    int32_t gzipSize = 0;
    int32_t splitSize = 0;
};

struct DzelUploadStrategy {
    QString version = QStringLiteral("0");
    DzelTransportControl transportControl;
};

struct DzelABTest {
    QString version = QStringLiteral("0");
    QString name;
    QString groupId;
};

// What the server says of one event. The default entry, for a name that no entry carries, has an empty name.
struct DzelEventParam {
    bool disable = false;
    // Kept with the entry; nothing acts on it.
    bool sendTimely = true;
    QString name;
    // Data keys whose values are sent enciphered.
    QStringList encryptAttrs;
    // Replaces the general send-URL expression for this event outside debug mode.
    QString sendUrls;
};

struct DzelEventParams {
    QString version = QStringLiteral("0");
    QList<DzelEventParam> events;
};

// The server's dynamic parameters, merged reply by reply for the life of the session: a section that a reply
// leaves out or leaves empty keeps its values, while the server time, the next address and the DNS address
// follow every reply. Merges and getters run on the statistics thread; checkABTestTagExist on any thread.
class DzelDynamicParam {
public:
    // True once a reply has been merged.
    bool isValid() const { return m_valid; }

    // Merges `text` under g_mtx_updateDynamicParam; an empty text changes nothing.
    void updateDynamicParam(const QString& text);
    // Merges one reply. False, with a warning and nothing changed, when the text is not well-formed JSON.
    bool parseParam(const QString& text);

    DzelSendUrls getSendUrls() const { return m_sendUrls; }
    DzelUploadStrategy getUploadStrategy() const { return m_uploadStrategy; }
    DzelTransportControl getTransportControl() const { return m_uploadStrategy.transportControl; }
    DzelABTest getABTest() const { return m_abTest; }
    DzelEventParams getEvents() const { return m_events; }
    // The newest entry named `name`, else the default entry.
    DzelEventParam getEventParam(const QString& name) const;
    // Milliseconds since the Unix epoch, by the server's clock at its last reply.
    int64_t getServerTimeStamp() const { return m_serverTime; }
    QString getDynamicServerUrl() const { return m_dynamicUrl; }
    QString getDnsParseIp() const { return m_dnsParseIp; }

    // Under g_mtx_updateDynamicParam: a reply has been merged and the A/B-test name equals `tag` exactly.
    bool checkABTestTagExist(const QString& tag) const;

private:
    bool m_valid = false;
    int64_t m_serverTime = 0;
    QString m_dynamicUrl;
    QString m_dnsParseIp;
    DzelSendUrls m_sendUrls;
    DzelUploadStrategy m_uploadStrategy;
    DzelABTest m_abTest;
    DzelEventParams m_events;
};

} // namespace dzelsdk

#endif
