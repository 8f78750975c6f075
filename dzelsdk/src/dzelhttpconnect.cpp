#include "dzelhttpconnect.h"

#include "dzeldeployment.h"
#include "dzellog.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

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

DzelHttpConnect::DzelHttpConnect() : manager(new QNetworkAccessManager)
{
    connect(manager, &QNetworkAccessManager::finished, this, &DzelHttpConnect::onCallback);
}

DzelHttpConnect::~DzelHttpConnect()
{
    // Deleted at once, not later: a connection is itself deleted later, from the event loop, and the last ones go
    // while the library's thread ends, when a deletion scheduled now would never run and leave the manager's
    // own thread behind. A reply still running goes with its manager, without a callback.
    manager->disconnect(this);
    delete manager;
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

    if (type == DCHTTPREQUEST_POST) {
        manager->post(request, body);
    } else {
        manager->get(request);
    }
}

void DzelHttpConnect::onCallback(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 200 whose body broke off is no success: the server may not have taken the request whole.
    if (status == HTTP_OK && reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        const int end = body.indexOf('\0');
        responseResult = QString::fromUtf8(end < 0 ? body : body.left(end));
        reply->deleteLater();
        finish(0);
        return;
    }
    reply->deleteLater();
    finish(1);
}

void DzelHttpConnect::finish(int code)
{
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

} // namespace dzelsdk
