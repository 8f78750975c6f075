#ifndef APP_CORE_DOWNLOAD_QX_DOWNLOAD_CALLBACK_H
#define APP_CORE_DOWNLOAD_QX_DOWNLOAD_CALLBACK_H

#include "nubokit/inubocallback.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

// The state of one download from a page, copied into every notice.
struct QxDownloadBean {
    enum State { StateWaiting = 1, StateRunning = 2, StateSucceeded = 3, StateFailed = 4, StateCanceled = 5 };

    QString fileId;
    // As the page gave it.
    QString fileName;
    QString localFilePath;
    // As the page gave it; only echoed back.
    qint64 fileSize = 0;
    double total = 0;
    double current = 0;
    qint32 state = StateWaiting;
    qint32 code = 0;
    QString result;
    QString message;

    bool hasEnded() const { return state >= StateSucceeded; }
};

Q_DECLARE_METATYPE(QxDownloadBean)

// The application's base of SDK download callbacks: a cancel flag, the SDK's cancel token and the one end of
// a download.
//
// Threads: cancelTask on the thread that started the read; isCanceled, onProcess, onSuccessed and onFailed on
// the SDK's pool thread. The flags are the only data both touch.
//
// The SDK asks isCanceled once, just before the task starts, and a task that hears true ends without calling
// back. So a cancel that comes before the start ends the download itself, at once, and the task, which then
// finds the cancel token set, transfers nothing. Every other end comes from the SDK, unless cancelAndEnd ended
// the download first: claimEnd lets only the first end through.
class IQxFileCallbackVoid : public nubokit::INuboFileCallbackVoid {
public:
    IQxFileCallbackVoid() = default;
    IQxFileCallbackVoid(const IQxFileCallbackVoid&) = delete;
    IQxFileCallbackVoid& operator=(const IQxFileCallbackVoid&) = delete;

    bool isCanceled() override;
    void onSuccessed() override = 0;
    void onFailed(int code, const std::string& result, const std::string& message) override = 0;
    // Dropped once cancelled.
    void onProcess(double total, double current) override;
    // Sets the cancel flag and the SDK's cancel token, which stops a running transfer; its end then comes as
    // the SDK's onFailed(0, "cancel", "cancel"). A task that has not started yet ends here, with that same
    // failure.
    virtual void cancelTask();
    // cancelTask, and the download ends here and now as cancelled, started or not: what the SDK reports of it
    // afterwards is dropped. For downloads that must not outlive their owner.
    void cancelAndEnd();

protected:
    virtual void onProgressChange(double total, double current) = 0;
    // The end of a download that a cancel ended itself (before its task started, or cancelAndEnd); called
    // once, instead of any other end.
    virtual void onEndedByCancel() = 0;
    // True for the first end of the download only.
    bool claimEnd();

private:
    enum Phase { Waiting, Started, Ended };

    std::atomic<bool> m_canceled{false};
    std::atomic<int> m_phase{Waiting};
};

// One download from a page: turns the SDK's notices into states of its bean and hands each state to the
// coordinator. Lives on the GUI thread; the notices cross to it through queued signals. A download that ends
// without its file releases the file claimed for it (DownloadTarget::release) at its end, on whichever thread
// that end comes, so that no empty file stays in the user's folder even when no event loop delivers the notice
// (at quit).
//
// Owned through the shared pointer that create() hands out, whose weak references the SDK locks for each call
// into it: the object is destroyed only after the last owner, the SDK's pool thread included, let go, and then
// on its own thread's event loop.
class QxDownloadCallback : public QObject, public IQxFileCallbackVoid {
    Q_OBJECT
public:
    // GUI thread.
    static std::shared_ptr<QxDownloadCallback> create(const QString& key, const QString& fileId,
                                                      const QString& fileName, const QString& folder,
                                                      const QString& localFilePath, qint64 fileSize,
                                                      const QString& from);
    ~QxDownloadCallback() override;

    QxDownloadBean getDownloadBean() const { return m_bean; }
    // Creation time, milliseconds since the epoch.
    qint64 getTimeStamp() const { return m_timeStamp; }
    // The page's element, as it came.
    QString getFrom() const { return m_from; }
    QString getKey() const { return m_key; }
    // The normalised folder, with its trailing separator, as the pages are told it ("saveDir") and send it
    // back to cancel.
    QString getFolder() const { return m_folder; }
    // Whose download it is (QxDownload::setOwner).
    void setOwner(const QString& owner) { m_owner = owner; }
    QString getOwner() const { return m_owner; }

    void onSuccessed() override;
    void onFailed(int code, const std::string& result, const std::string& message) override;

signals:
    void sendDownloadChange(const QString& key, const QxDownloadBean& bean);
    void sendProgressChange(double total, double current);
    void sendSuccessed();
    void sendFailed(int code, const QString& result, const QString& msg);

public slots:
    void receProgressChange(double total, double current);
    void receSuccessed();
    void receFailed(int code, const QString& result, const QString& msg);

protected:
    void onProgressChange(double total, double current) override;
    void onEndedByCancel() override;

private:
    QxDownloadCallback(const QString& key, const QString& fileId, const QString& fileName, const QString& folder,
                       const QString& localFilePath, qint64 fileSize, const QString& from);
    // The deleter of create's pointer, on whichever thread lets go last.
    static void release(QxDownloadCallback* callback);

    const QString m_key;
    const QString m_folder;
    const qint64 m_timeStamp;
    const QString m_from;
    // The bean's local path, for the end of the download on the SDK's thread.
    const QString m_claimedPath;
    QString m_owner;
    QxDownloadBean m_bean;
};

#endif
