#include "dzelhttpconnect.h"

#include "dzeldeployment.h"
#include "dzellog.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <map>
#include <mutex>

namespace dzelsdk {

namespace {

const int HTTP_OK = 200;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// The deployment's CA bundle replaces the system's when one is set. A bundle that holds no certificate leaves
// no trusted CA at all, so every TLS peer fails rather than passing unchecked.
void applyCaFile(QNetworkRequest& request)
{
    const QString caFile = DzelDeployment::caFile();
    if (caFile.isEmpty()) {
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        qCWarning(lcDzelsdk, "the deployment's CA file holds no certificate");
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(certificates);
    request.setSslConfiguration(configuration);
}

} // namespace

bool isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

const qint64 MAX_REPLY_BYTES = 1024 * 1024;

DzelHttpConnect::DzelHttpConnect() = default;

DzelHttpConnect::~DzelHttpConnect()
{
    dropReply();
}

void DzelHttpConnect::sendRequest(const DzelRequestParam& param)
{
    callback = param.callback;
    m_callbackTag = param.callbackTag;
    sendRequest(param.type, param.url, param.body, param.compress);
}

void DzelHttpConnect::sendRequest(DcHttpRequestType type, const QString& url, const QByteArray& body, bool compress)
{
    if (type != DCHTTPREQUEST_GET && type != DCHTTPREQUEST_POST) {
        return;
    }
    const QUrl target(url, QUrl::TolerantMode);
    if (!isAllowedUrl(target)) {
        // The URL is not logged: the parameter request's path holds the application's token.
        qCWarning(lcDzelsdk, "refused a URL that is neither https nor http to a loopback host");
        // Later, so that the owner has registered the connection before its outcome arrives.
        QTimer::singleShot(0, this, [this] { finish(1); });
        return;
    }

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (compress) {
        request.setRawHeader(QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip"));
    }
    // A redirect is an answer other than 200, never followed; a stalled server ends after the deployment's
    // timeout instead of holding the library's thread (and so the host's dc_Uninit) for ever.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(DzelDeployment::timeoutSeconds() * 1000);
    applyCaFile(request);

    QNetworkAccessManager* shared = DzelHttpMgr::manager();
    reply = type == DCHTTPREQUEST_POST ? shared->post(request, body) : shared->get(request);
    connect(reply, &QIODevice::readyRead, this, &DzelHttpConnect::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &DzelHttpConnect::onCallback);
}

bool DzelHttpConnect::readArrived()
{
    // Read as it arrives, so that Qt's own buffer never holds more than one piece of an endless reply.
    const QByteArray piece = reply->readAll();
    if (body.size() + static_cast<qint64>(piece.size()) > MAX_REPLY_BYTES) {
        return false;
    }
    body += piece;
    return true;
}

void DzelHttpConnect::onReadyRead()
{
    if (reply && !readArrived()) {
        qCWarning(lcDzelsdk, "a reply longer than %lld bytes was cut off", static_cast<long long>(MAX_REPLY_BYTES));
        dropReply();
        finish(1);
    }
}

void DzelHttpConnect::onCallback()
{
    if (!reply) {
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 200 whose body broke off is no success: the server may not have taken the request whole.
    const bool succeeded = status == HTTP_OK && reply->error() == QNetworkReply::NoError && readArrived();
    // Not deleted here: this runs inside the reply's own signal.
    reply->disconnect(this);
    reply->deleteLater();
    reply = nullptr;
    if (succeeded) {
        const int end = body.indexOf('\0');
        responseResult = QString::fromUtf8(end < 0 ? body : body.left(end));
    }
    body.clear();
    finish(succeeded ? 0 : 1);
}

void DzelHttpConnect::dropReply()
{
    if (!reply) {
        return;
    }
    // Its signals (abort() sends some at once) no longer reach this connection; the manager keeps no reply
    // that nobody reads.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void DzelHttpConnect::finish(int code)
{
    if (responseCode != -1) {
        return;
    }
    responseCode = code;
    if (callback) {
        callback(this);
    }
}

DzelHttpMgr* DzelHttpMgr::getInstance()
{
    static DzelHttpMgr instance;
    return &instance;
}

DzelHttpConnect* DzelHttpMgr::sendRequest(const DzelRequestParam& param)
{
    auto* connection = new DzelHttpConnect;
    connection->sendRequest(param);
    return connection;
}

namespace {

// In Qt 5 every manager runs an HTTP thread of its own: one per thread that sends, never one per request. Kept
// by thread in a map rather than in thread-local storage, whose memory the C library hands between threads in
// ways that ThreadSanitizer cannot follow in a loaded library.
std::mutex managersMutex;
std::map<QThread*, QNetworkAccessManager*> managers;

} // namespace

QNetworkAccessManager* DzelHttpMgr::manager()
{
    std::lock_guard<std::mutex> lock(managersMutex);
    QNetworkAccessManager*& manager = managers[QThread::currentThread()];
    if (!manager) {
        manager = new QNetworkAccessManager;
    }
    return manager;
}

void DzelHttpMgr::release()
{
    QNetworkAccessManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(managersMutex);
        const auto found = managers.find(QThread::currentThread());
        if (found == managers.end()) {
            return;
        }
        manager = found->second;
        managers.erase(found);
    }
    delete manager;
}

} // namespace dzelsdk
