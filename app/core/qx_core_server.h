#ifndef APP_CORE_QX_CORE_SERVER_H
#define APP_CORE_QX_CORE_SERVER_H

#include "core/download/qx_download.h"
#include "core/nubokit/qx_response_bean.h"
#include "core/user/qx_user_mgr.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace QxCore {

// The one object through which the windows and the login tasks reach the services: the user manager, and
// the account operations the windows need, with their texts as Qt texts.
//
// Threads: built on the GUI thread (by main) and alive until process exit. The account operations block
// until the server has answered (the transport's limits, none of ours): call them on background threads
// only. The download operations start their work and return at once: GUI thread. getUserMgr may be called
// anywhere. Texts reach the service as UTF-8.
class QxCoreServer : public QObject {
    Q_OBJECT
public:
    QxCoreServer();
    ~QxCoreServer() override;

    // The login pages of the QQ and DingDing accounts.
    QxResponseBean<QString> getAuthQQUrl();
    QxResponseBean<QString> getAuthDingDingUrl();
    // A login ticket (ssid) for an account and its password.
    QxResponseBean<QString> getZorvAccountVerify(const QString& account, const QString& password);
    // One JSON text per account that the ticket may sign in to, in the server's order, each with
    // "userid", "nickname", "account", "companyName" and "avatarUrl". A ticket whose account must be
    // registered first gives the code "needRigister" with an empty message and list.
    QxResponseBean<QStringList> getAuthedUsers(const QString& ssid);
    // Whether the ticket's account asks for a second verification before it may sign in.
    QxResponseBean<bool> needTwiceVerify(const QString& ssid, const QString& userid);
    // The second-verification page for the ticket's account. Never fails.
    QxResponseBean<QString> getTwiceVirifyUrl(const QString& ssid, const QString& userid);
    // An address that signs the current user in on the page at `url`; "user may not login" as code and
    // message when nobody is signed in.
    QxResponseBean<QString> requestRedirectUrlForLogin(const QString& url);

    // Downloads for the pages; each false, starting nothing, while nobody is signed in. `files` are JSON texts
    // with "fileId", "groupId", "fileName", "fileSize", "from" and, for a version, "historyId"; the cancel
    // entries name "fileId" and "folder". The outcome reaches the pages through the downloader's pushes.
    bool downloadFiles(const QStringList& files, const QString& folder);
    bool cancelFileDownload(const QStringList& files);
    // The SDK's v3 reads with the signed-in session; they return at once and report to `callback`.
    bool readCloudFile(const QString& fileId, const QString& filePath, const QString& groupId,
                       std::weak_ptr<nubokit::INuboFileCallbackVoid> callback);
    bool readHistoryFileV3(const QString& fileId, const QString& historyFileId, const QString& filePath,
                           const QString& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback);

    // Owned by the server; lives as long as it.
    QxUserMgr* getUserMgr();
    // The download coordinator (a QxDownload), for its sendPushDownloadState signal. Owned by the server.
    QObject* getDownloader();

    // Cancels every running page download and returns at once; the transfers stop at their next step, so that
    // closing the SDK does not wait for them. Any number of calls. GUI thread.
    void cancelPageDownloads();

    // Shutdown, GUI thread, once the event loop has ended and the windows are gone, in the program's order
    // (app/main/shutdown.h):
    // - nothing new starts: sign-in replies are not adopted, nothing more is stored, and downloads and file
    //   reads are refused (false);
    void stopAcceptingWork();
    // - what can be cancelled is cancelled: the page downloads, and the user-information refresh (a fetch in
    //   flight runs on);
    void cancelWork();
    // - the work on its way may end: waits at most `msecs` in all for the user manager's work (a fetch, server
    //   sign-outs, the stored session's queue), then for the SDK's pools (the page downloads, a request still
    //   held by the service); whether all of it has ended;
    bool waitForWork(int msecs);
    // - closes the SDK module and drops the public module, once nothing uses the SDK any more: cancels the page
    //   downloads and waits for the user manager's background work first. Later account operations answer
    //   "unKnownError".
    void uninit();
    // - or, when work still runs at the bound and the SDK is left open: ends each page download now, as
    //   cancelled, so that the name claimed for it goes before the process ends; what its task reports
    //   afterwards is dropped.
    void abandonWork();

private slots:
    // Page downloads belong to the session that started them: a sign-out (or another user's sign-in) ends
    // them before anyone else's pages can hear of them.
    void receLoginState(const QxUserStateInfo& state);

private:
    QxResponseBean<QString> thirdPartyLoginUrl(const char* type);

    QxUserMgr m_userMgr;
    QxDownload m_download;
    // GUI thread only.
    bool m_acceptingWork = true;
};

// The process's core server, built on the first call (from main, on the GUI thread).
QxCoreServer* getCoreServerInstance();

} // namespace QxCore

#endif
