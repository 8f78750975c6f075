#include "core/download/qx_download_callback.h"

#include "core/download/download_target.h"
#include "thread/tsanannotation.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

const QString CANCEL_RESULT = QStringLiteral("cancel");
const QString CANCEL_MESSAGE = QStringLiteral("已取消");

} // namespace

bool IQxFileCallbackVoid::isCanceled()
{
    int phase = Waiting;
    if (m_canceled.load()) {
        // Normally cancelTask has ended it already; this covers a cancel that raced with the question.
        if (m_phase.compare_exchange_strong(phase, Ended)) {
            onEndedByCancel();
        }
        return true;
    }
    // From here on the SDK reports the end. A cancel that got in first has ended the download already.
    return !m_phase.compare_exchange_strong(phase, Started) && phase == Ended;
}

void IQxFileCallbackVoid::onProcess(double total, double current)
{
    if (!m_canceled.load()) {
        onProgressChange(total, current);
    }
}

void IQxFileCallbackVoid::cancelTask()
{
    m_canceled.store(true);
    if (auto token = m_cancelLife.lock()) {
        token->canceled.store(true);
    }
    int phase = Waiting;
    if (m_phase.compare_exchange_strong(phase, Ended)) {
        onEndedByCancel();
    }
}

void IQxFileCallbackVoid::cancelAndEnd()
{
    cancelTask();
    if (claimEnd()) {
        onEndedByCancel();
    }
}

bool IQxFileCallbackVoid::claimEnd()
{
    return m_phase.exchange(Ended) != Ended;
}

QxDownloadCallback::QxDownloadCallback(const QString& key, const QString& fileId, const QString& fileName,
                                       const QString& folder, const QString& localFilePath, qint64 fileSize,
                                       const QString& from)
    : m_key(key),
      m_folder(folder),
      m_timeStamp(QDateTime::currentMSecsSinceEpoch()),
      m_from(from),
      m_claimedPath(localFilePath)
{
    m_bean.fileId = fileId;
    m_bean.fileName = fileName;
    m_bean.localFilePath = localFilePath;
    m_bean.fileSize = fileSize;
    connect(this, &QxDownloadCallback::sendProgressChange, this, &QxDownloadCallback::receProgressChange);
    connect(this, &QxDownloadCallback::sendSuccessed, this, &QxDownloadCallback::receSuccessed);
    connect(this, &QxDownloadCallback::sendFailed, this, &QxDownloadCallback::receFailed);
}

std::shared_ptr<QxDownloadCallback> QxDownloadCallback::create(const QString& key, const QString& fileId,
                                                               const QString& fileName, const QString& folder,
                                                               const QString& localFilePath, qint64 fileSize,
                                                               const QString& from)
{
    return std::shared_ptr<QxDownloadCallback>(
        new QxDownloadCallback(key, fileId, fileName, folder, localFilePath, fileSize, from), &release);
}

void QxDownloadCallback::release(QxDownloadCallback* callback)
{
    // The last owner may let go inside the callback's own signal, or on an SDK pool thread just after the SDK's
    // last call into it returned: the object goes from the event loop of its own thread. That order passes
    // through Qt's event queue, which the ThreadSanitizer build does not see, so it is marked here and in the
    // destructor. At process exit, with the loop gone and the SDK's pools closed, at once.
    nubokit::tsanRelease(callback);
    if (QCoreApplication::instance()) {
        callback->deleteLater();
    } else {
        delete callback;
    }
}

QxDownloadCallback::~QxDownloadCallback()
{
    nubokit::tsanAcquire(this);
}

void QxDownloadCallback::onProgressChange(double total, double current)
{
    emit sendProgressChange(total, current);
}

void QxDownloadCallback::onEndedByCancel()
{
    DownloadTarget::release(m_claimedPath);
    emit sendFailed(0, CANCEL_RESULT, CANCEL_RESULT);
}

void QxDownloadCallback::onSuccessed()
{
    if (claimEnd()) {
        emit sendSuccessed();
    }
}

void QxDownloadCallback::onFailed(int code, const std::string& result, const std::string& message)
{
    if (claimEnd()) {
        DownloadTarget::release(m_claimedPath);
        emit sendFailed(code, QString::fromStdString(result), QString::fromStdString(message));
    }
}

void QxDownloadCallback::receProgressChange(double total, double current)
{
    // A notice that was on its way when the download ended.
    if (m_bean.hasEnded()) {
        return;
    }
    m_bean.total = total;
    m_bean.current = current;
    m_bean.state = QxDownloadBean::StateRunning;
    emit sendDownloadChange(m_key, m_bean);
}

void QxDownloadCallback::receSuccessed()
{
    m_bean.state = QxDownloadBean::StateSucceeded;
    emit sendDownloadChange(m_key, m_bean);
}

void QxDownloadCallback::receFailed(int code, const QString& result, const QString& msg)
{
    m_bean.code = code;
    m_bean.result = result;
    if (result == CANCEL_RESULT) {
        m_bean.message = CANCEL_MESSAGE;
        m_bean.state = QxDownloadBean::StateCanceled;
    } else {
        m_bean.message = msg;
        m_bean.state = QxDownloadBean::StateFailed;
    }
    emit sendDownloadChange(m_key, m_bean);
}
