#ifndef DZELSDK_DZELHTTPCONNECT_H
#define DZELSDK_DZELHTTPCONNECT_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace dzelsdk {

enum DcHttpRequestType : int32_t {
    DCHTTPREQUEST_GET = 0,
    DCHTTPREQUEST_POST = 1,
};

class DzelHttpConnect;
using DzelHttpCallback = void (*)(DzelHttpConnect* connection);

struct DzelRequestParam {
    DcHttpRequestType type = DCHTTPREQUEST_POST;
    QString url;
    QByteArray body;
    QString callbackTag;
    DzelHttpCallback callback = nullptr;
    // The body is a gzip stream and is announced as one.
    bool compress = false;
};

// Where the library may send: https anywhere, plain http only to a loopback host ("localhost" or a loopback
// address). Everything else, relative and unparsable URLs included, is refused.
bool isAllowedUrl(const QUrl& url);

// The most a reply may bring, in bytes; a longer one fails like a broken one.
extern const qint64 MAX_REPLY_BYTES;

// One request through the network access manager that its thread's connections share (DzelHttpMgr). It
// records whether the reply was a success (HTTP 200 without a network error, at most MAX_REPLY_BYTES) and keeps
// the success's body, then calls its callback. Lives on the thread that made it, where its reply and callback
// arrive; the owner deletes it (deleteLater, never inside its callback) when done with it, which aborts a reply
// still running.
class DzelHttpConnect : public QObject {
    Q_OBJECT

public:
    DzelHttpConnect();
    ~DzelHttpConnect() override;

    // Copies the callback and its tag, then sends.
    void sendRequest(const DzelRequestParam& param);
    // Sends one request: POST (the body, content type "application/json", "Content-Encoding: gzip" when
    // `compress`) or GET; another type sends nothing. A URL that isAllowedUrl refuses is not contacted: the
    // connection fails with code 1 once control returns to the event loop.
    void sendRequest(DcHttpRequestType type, const QString& url, const QByteArray& body, bool compress);

    // -1 while no outcome is known, 0 for a success, 1 for any other outcome.
    int getReponseCode() const { return responseCode; }
    // The body of a success, up to its first NUL byte; empty otherwise.
    QString getResponseResult() const { return responseResult; }
    QString callbackTag() const { return m_callbackTag; }

private slots:
    void onReadyRead();
    void onCallback();

private:
    // Takes what has arrived into `body`; false once the reply is longer than MAX_REPLY_BYTES.
    bool readArrived();
    // Lets go of the reply, aborting it when it still runs.
    void dropReply();
    void finish(int code);

    QString m_callbackTag;
    DzelHttpCallback callback = nullptr;
    int responseCode = -1;
    QString responseResult;
    QPointer<QNetworkReply> reply;
    QByteArray body;
};

// The single entry point that makes connections. Used on the statistics thread (and on a test's thread).
class DzelHttpMgr {
public:
    static DzelHttpMgr* getInstance();
    // A new connection on the calling thread, already sending; the caller owns it.
    DzelHttpConnect* sendRequest(const DzelRequestParam& param);
    // The calling thread's network access manager, made on first use. Every connection of a thread shares it,
    // so that one HTTP thread of Qt's serves them all, however many uploads there are.
    static QNetworkAccessManager* manager();
    // Deletes the calling thread's manager with every reply still running (their connections then fail no
    // more and call nothing) and the HTTP thread behind it. A thread that made one calls this before it ends.
    static void release();
};

} // namespace dzelsdk

#endif
