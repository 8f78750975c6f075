#ifndef APP_CORE_DOWNLOAD_QX_DOWNLOAD_H
#define APP_CORE_DOWNLOAD_QX_DOWNLOAD_H

#include "core/download/download_target.h"
#include "core/download/qx_download_callback.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The downloads that the service's pages ask for: one SDK read per file and folder, each with its callback,
// and snapshots of all of them pushed to the pages ("queued", "failed" and "success"). Pushes caused by
// progress come at most once a second across all downloads. An ended download leaves the running ones at
// once and is listed in the next push only; ends are pushed at once when no end was pushed in the last 250 ms,
// else together with every end since, at the end of that interval, so that a request of many downloads costs
// the GUI thread time in proportion to their number, however their ends come.
//
// A file reaches its target only after the SDK's SHA-1 check. Target names are made of the page's name as
// desktop browsers make them (DownloadTarget), and never replace a file that is there: the first free name is
// claimed, as an empty file, when the download starts, and that file goes again when the download ends without
// its file. No two running downloads of a folder share a path (DownloadTarget::Claims). A name that cannot be
// a file name in the folder starts nothing and is reported once as failed with the result "invalidFileName";
// a folder where no file can be made, or a name with no free number left, once with "createFileFailed".
//
// GUI thread only. Lives inside the core server; callbacks still in the map at its end are released, and their
// tasks report to nobody.
class QxDownload : public QObject {
    Q_OBJECT
public:
    static const QString KEY_SEPARATOR;
    static const QString INVALID_FILE_NAME;
    static const QString CREATE_FILE_FAILED;

    QxDownload();
    ~QxDownload() override;

    // Starts one download of the file (or of its version `historyId`, unless that is empty or "0") into
    // `folder`. A file already on its way into that folder is left alone. The outcome reaches the pages only
    // through pushes.
    void download(const QString& fileId, const QString& folder, const QString& groupId, const QString& fileName,
                  qint64 fileSize, const QString& from, const QString& historyId);
    // Each entry a JSON object text with "fileId" and "folder" (the id and the "saveDir" that the pushes gave;
    // either may hold the key separator). Entries that name no download are skipped. The end state of a
    // cancelled download comes later, as state 5.
    void cancelDownload(const QStringList& files);
    // Cancels every download and returns at once: a running transfer stops at its next step and its end comes
    // later, as state 5; one that has not started ends now. Any number of calls.
    void cancelAll();
    // Downloads started from now on belong to `owner` (the signing-in of a user: its session id).
    void setOwner(const QString& owner);
    // Cancels every download of another owner than `owner` (all, for "") and ends each now, as state 5, pushed
    // at once together with every end not yet pushed: nothing of them is left for a later push. What their tasks
    // report afterwards is dropped.
    void endAllBut(const QString& owner);
    // Whether any download is in the snapshot.
    bool isEmpty() const { return m_downloads.empty(); }

    // Tests: the clock of the push limits, milliseconds since the epoch.
    void setClock(std::function<qint64()> clock);

    // A whole JSON number as a 64-bit value (exact up to 2^53); 0 for anything else.
    static qint64 wholeNumber(const QJsonValue& value);

signals:
    // The snapshot: a JSON object with the arrays "queued", "failed" and "success", indented, without line
    // breaks or tabs.
    void sendPushDownloadState(const QString& jsonResult);

public slots:
    void receDownloadChange(const QString& key, const QxDownloadBean& bean);

private:
    void _downloadBegin(const QString& fileId, const QString& folder, const QString& groupId, const QString& fileName,
                        qint64 fileSize, const QString& from, const QString& historyId);
    QString _getKey(const QString& fileId, const QString& folder) const;
    void _pushDownloadState(const QString& key, bool force);
    // Pushes the ends not yet pushed, now or at the end of the interval since the last push of ends.
    void pushEnds();
    // A download's element of the snapshot, as its state is now.
    static QJsonObject elementOf(const QxDownloadCallback& callback);
    std::shared_ptr<QxDownloadCallback> makeCallback(const QString& key, const QString& fileId, const QString& fileName,
                                                     const QString& folder, const QString& localFilePath,
                                                     qint64 fileSize, const QString& from);
    // Reports a download that cannot start, once, as failed with `result`.
    void refuse(const QString& key, const QString& fileId, const QString& fileName, const QString& folder,
                qint64 fileSize, const QString& from, const QString& result, const QString& message);
    // The callbacks now in the map, so that ends (which leave the map) can come while they are visited.
    std::vector<std::shared_ptr<QxDownloadCallback>> callbacks() const;

    // Ordered by key (_getKey: the file id, its separators escaped, KEY_SEPARATOR and the normalised folder).
    // The map owns the callbacks; the SDK holds them weakly.
    std::map<QString, std::shared_ptr<QxDownloadCallback>> m_downloads;
    // The ends that no push has listed yet, by key, each as its state and element. A key may end twice before
    // a push (cancelled, asked for again, cancelled).
    std::multimap<QString, std::pair<qint32, QJsonObject>> m_ended;
    DownloadTarget::Claims m_claims;
    qint64 m_lastPushTime = 0;
    qint64 m_lastEndPushTime = 0;
    // Runs out at the end of the interval after a push of ends that was too soon.
    QTimer m_endPushTimer;
    // While endAllBut ends downloads: their ends wait for its one push.
    bool m_holdEnds = false;
    QString m_owner;
    std::function<qint64()> m_clock;
    // Whether the claims' idle folders are to be forgotten once the request that is being handled is done.
    bool m_idleFoldersQueued = false;
};

#endif
