/*
 * Fronts the account and file services for the application: sign-in steps, links, downloads, cloud
 * file reads and shutdown. Replies from the global QxApi are repacked into Qt types, where an
 * empty result means success. Calls that need a session fetch it from the user manager first and
 * refuse without one. Shutdown is split into steps: stopAcceptingWork turns new work away,
 * cancelWork ends the downloads, waitForWork waits within a bound, and uninit takes down the user
 * manager before the API objects.
 */
#include "core/qx_core_server.h"

#include "core/nubokit/qx_api.h"
#include "core/nubokit/qx_public_api.h"
#include "utils/codec.h"
#include "utils/deployment.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace QxCore {

namespace {

const char NOT_SIGNED_IN[] = "user may not login";

// The account service's web pages: scheme and host from the deployment, fixed paths.
QString accountWebPage(const char* path)
{
    return QString::fromStdString(Deployment::accountWeb()) + QLatin1String(path);
}

// Carries the error code and message over to a reply of another type; the data is a default value,
// so callers must look at result before they use it.
template <typename T, typename From> QxResponseBean<T> failureOf(const QxResponseBean<From>& reply)
{
    return {reply.result, reply.msg, T{}};
}

} // namespace

QxCoreServer::QxCoreServer()
{
    // Queued, so the slot runs later from the event loop of this object's thread, whichever thread
    // sends the notice.
    connect(&m_userMgr, &QxUserMgr::sendLoginState, this, &QxCoreServer::receLoginState, Qt::QueuedConnection);
}

QxCoreServer::~QxCoreServer() = default;

QxResponseBean<QString> QxCoreServer::getAuthQQUrl()
{
    return thirdPartyLoginUrl("qq");
}

QxResponseBean<QString> QxCoreServer::getAuthDingDingUrl()
{
    return thirdPartyLoginUrl("dingtalk");
}

QxResponseBean<QString> QxCoreServer::thirdPartyLoginUrl(const char* type)
{
    const QxResponseBean<std::string> reply = QxApi::getGlobalQxApi()->getThirdPartyLoginUrl(
        type, "verify", accountWebPage("/v1/verifycallbackapp").toStdString(), "pclogin", false);
    if (!reply.result.isEmpty()) {
        return failureOf<QString>(reply);
    }
    return {QString(), QString(), QString::fromStdString(reply.data)};
}

QxResponseBean<QString> QxCoreServer::getZorvAccountVerify(const QString& account, const QString& password)
{
    const QxResponseBean<nubokit::AccountVerify> reply = QxApi::getGlobalQxApi()->accountVerify(
        nullptr, account.toStdString(), password.toStdString(), nullptr, nullptr);
    if (!reply.result.isEmpty()) {
        return failureOf<QString>(reply);
    }
    return {QString(), QString(), QString::fromStdString(reply.data.getSsid())};
}

QxResponseBean<QStringList> QxCoreServer::getAuthedUsers(const QString& ssid)
{
    const QxResponseBean<nubokit::LoginUsersInfo> reply = QxApi::getGlobalQxApi()->getAuthedUsers(ssid.toStdString());
    if (!reply.result.isEmpty()) {
        return failureOf<QStringList>(reply);
    }
    // A reply that succeeded can still end as an error here: an account that must register first
    // is reported through its own code, with no message and no users.
    if (reply.data.need_register) {
        return {CustomLoginErrCode::NeedRigister, QString(), QStringList()};
    }
    QxResponseBean<QStringList> users;
    for (const nubokit::LoginUserInfo& user : reply.data.login_users) {
        const QJsonObject entry{
            {"userid", QString::fromStdString(user.userid)},
            {"nickname", QString::fromStdString(user.nickname)},
            {"account", QString::fromStdString(user.account)},
            {"companyName", QString::fromStdString(user.company_name)},
            {"avatarUrl", QString::fromStdString(user.avatar_url)},
        };
        // Each user travels as a JSON text of its own, so the list holds one object per entry
        // rather than one array.
        users.data.append(QString::fromUtf8(QJsonDocument(entry).toJson()));
    }
    return users;
}

QxResponseBean<bool> QxCoreServer::needTwiceVerify(const QString& ssid, const QString& userid)
{
    const QxResponseBean<nubokit::AuthedUserInfo> reply =
        QxApi::getGlobalQxApi()->getAuthStatus(ssid.toStdString(), userid.toStdString());
    if (!reply.result.isEmpty()) {
        // The data of a failed reply is false, which alone would read as "no second check needed";
        // the caller must test result first.
        return failureOf<bool>(reply);
    }
    // A text that is not a JSON array asks for nothing.
    const QJsonDocument types = QJsonDocument::fromJson(QByteArray::fromStdString(reply.data.double_check_types));
    // "[]" gives false, and an array with one or more entries gives true, whatever the entries
    // are.
    return {QString(), QString(), !types.array().isEmpty()};
}

QxResponseBean<QString> QxCoreServer::getTwiceVirifyUrl(const QString& ssid, const QString& userid)
{
    // The values are the caller's text: encoded, so that they cannot add or change query members.
    const QString url = accountWebPage("/v1/saveverify?from=pczorvdocs&logintype=applogin&userid=") +
        QString::fromStdString(nubokit::encodeQueryValue(userid.toStdString())) + QStringLiteral("&ssid=") +
        QString::fromStdString(nubokit::encodeQueryValue(ssid.toStdString()));
    return {QString(), QString(), url};
}

QxResponseBean<QString> QxCoreServer::requestRedirectUrlForLogin(const QString& url)
{
    nubokit::Session session;
    if (!m_userMgr.getSession(&session)) {
        // The same text serves as code and message, so result is not empty and the caller sees a
        // failure.
        return {NOT_SIGNED_IN, NOT_SIGNED_IN, QString()};
    }
    const QxResponseBean<std::string> reply =
        QxApi::getGlobalQxApi()->requestRedirectUrlForLogin(session, url.toStdString());
    if (!reply.result.isEmpty()) {
        return failureOf<QString>(reply);
    }
    return {QString(), QString(), QString::fromStdString(reply.data)};
}

bool QxCoreServer::downloadFiles(const QStringList& files, const QString& folder)
{
    nubokit::Session session;
    // Both conditions are needed: the flag refuses work once shutdown has begun, and the session
    // supplies the owner set below.
    if (!m_acceptingWork || !m_userMgr.getSession(&session)) {
        return false;
    }
    // Set before the first download is handed over. It is the same session id that receLoginState
    // passes to endAllBut when the sign-in state changes.
    m_download.setOwner(QString::fromStdString(session.getZorvSid()));
    for (const QString& file : files) {
        // A text that is not a JSON object reads as an empty one, so its download is still handed
        // on, with empty ids and name.
        const QJsonObject item = QJsonDocument::fromJson(file.toUtf8()).object();
        const auto text = [&item](const char* key) { return item.value(QLatin1String(key)).toString(); };
        m_download.download(text("fileId"), folder, text("groupId"), text("fileName"),
                            QxDownload::wholeNumber(item.value(QLatin1String("fileSize"))), text("from"),
                            text("historyId"));
    }
    // True means that the files were handed to the downloader, not that they arrived; an empty
    // list gives true as well.
    return true;
}

bool QxCoreServer::cancelFileDownload(const QStringList& files)
{
    nubokit::Session session;
    // Unlike downloadFiles, this does not ask m_acceptingWork; only a session is required.
    if (!m_userMgr.getSession(&session)) {
        return false;
    }
    m_download.cancelDownload(files);
    return true;
}

bool QxCoreServer::readCloudFile(const QString& fileId, const QString& filePath, const QString& groupId,
                                 std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    nubokit::Session session;
    if (!m_acceptingWork || !m_userMgr.getSession(&session)) {
        return false;
    }
    // The callback is a weak pointer, so this call does not keep its object alive; the caller has
    // to own it for as long as it wants to be told. The return value says only that the request
    // was passed on.
    QxApi::getGlobalQxApi()->readCloudFile(session, fileId.toStdString(), filePath.toStdString(), groupId.toStdString(),
                                           std::move(callback));
    return true;
}

bool QxCoreServer::readHistoryFileV3(const QString& fileId, const QString& historyFileId, const QString& filePath,
                                     const QString& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    nubokit::Session session;
    if (!m_acceptingWork || !m_userMgr.getSession(&session)) {
        return false;
    }
    QxApi::getGlobalQxApi()->readHistoryFileV3(session, fileId.toStdString(), historyFileId.toStdString(),
                                               filePath.toStdString(), groupId.toStdString(), std::move(callback));
    return true;
}

QObject* QxCoreServer::getDownloader()
{
    return &m_download;
}

QxUserMgr* QxCoreServer::getUserMgr()
{
    return &m_userMgr;
}

void QxCoreServer::cancelPageDownloads()
{
    m_download.cancelAll();
}

void QxCoreServer::receLoginState(const QxUserStateInfo&)
{
    // Read now rather than from the notice, which may be older than the session in force.
    nubokit::Session session;
    const bool signedIn = m_userMgr.getSession(&session);
    // Without a session the empty id is passed, just as abandonWork does.
    m_download.endAllBut(signedIn ? QString::fromStdString(session.getZorvSid()) : QString());
}

void QxCoreServer::stopAcceptingWork()
{
    // From here on downloadFiles, readCloudFile and readHistoryFileV3 return false. The flag is
    // lowered before the user manager closes, so new work is already being refused while close()
    // runs.
    m_acceptingWork = false;
    m_userMgr.close();
}

void QxCoreServer::cancelWork()
{
    // The user manager's close() has stopped the refresh already.
    cancelPageDownloads();
}

bool QxCoreServer::waitForWork(int msecs)
{
    // One deadline covers both waits: of 1000 ms, if the user manager takes 300, the pools get at
    // most 700. When the first wait fails, the second is skipped and the result is false.
    const QDeadlineTimer deadline(msecs);
    // The user manager's work first: it may still hand the SDK's pools a task.
    return m_userMgr.waitForWork(int(deadline.remainingTime())) && QxApi::waitForPools(int(deadline.remainingTime()));
}

void QxCoreServer::uninit()
{
    // Downloads are cancelled first and the API objects go last, because the user manager's work
    // may still use the SDK's pools.
    cancelPageDownloads();
    m_userMgr.uninit();
    QxApi::uninit();
    QxPublicApi::uninit();
}

void QxCoreServer::abandonWork()
{
    m_download.endAllBut(QString());
}

QxCoreServer* getCoreServerInstance()
{
    // Created by the first call and destroyed at program exit, so callers must not delete it. As a
    // QObject it belongs to the thread that makes that first call, and its queued slot runs there.
    static QxCoreServer server;
    return &server;
}

} // namespace QxCore
