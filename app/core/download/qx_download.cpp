/*
 * Runs the downloads that pages ask for and reports them as JSON snapshots. A request becomes a
 * key of file id and folder, claims a target path, enters its callback in m_downloads and only
 * then starts the read on the core server. The callback's change signal leads to
 * receDownloadChange(), which pushes progress or moves an ended download into m_ended. A snapshot
 * lists both maps and then empties m_ended, so an end is told once. Progress and ends are
 * throttled by separate intervals. Nothing here locks, and the claims are for the GUI thread only.
 */
#include "core/download/qx_download.h"

#include "core/download/download_target.h"
#include "core/qx_core_server.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcDownload, "ostrel.core.download")

const qint64 PUSH_INTERVAL_MS = 1000;
// Ends come as fast as the pool finishes files; each push lists every running download, so ends that come
// within this interval of the last push of ends go out together.
const qint64 END_PUSH_INTERVAL_MS = 250;

// Gives one spelling with a separator at its end: "/a/b" and "/a/b/" both become "/a/b/". Starting
// and cancelling both rely on it to build the same key, and the target path is this text with the
// leaf appended directly.
QString normalisedFolder(const QString& folder)
{
    QString normalised = QDir::toNativeSeparators(folder);
    if (!normalised.endsWith(QDir::separator())) {
        normalised += QDir::separator();
    }
    return normalised;
}

// Text that is not a JSON object gives an empty object, so the element's "from" is an object in
// either case.
QJsonObject fromObject(const QString& from)
{
    return QJsonDocument::fromJson(from.toUtf8()).object();
}

} // namespace

const QString QxDownload::KEY_SEPARATOR = QStringLiteral("|");
const QString QxDownload::INVALID_FILE_NAME = QStringLiteral("invalidFileName");
const QString QxDownload::CREATE_FILE_FAILED = QStringLiteral("createFileFailed");

QxDownload::QxDownload() : m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // Qt needs the type registered before a signal can carry it from one thread to another.
    qRegisterMetaType<QxDownloadBean>();
    m_endPushTimer.setSingleShot(true);
    connect(&m_endPushTimer, &QTimer::timeout, this, [this] {
        if (!m_ended.empty()) {
            _pushDownloadState(QString(), true);
        }
    });
}

QxDownload::~QxDownload() = default;

void QxDownload::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

// Takes only whole numbers of a size below 2^63: 7 gives 7, while 1.5, the text "7", 1e19 and
// -2^63 itself give 0. A caller therefore cannot tell a refused value from a real 0.
qint64 QxDownload::wholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble(0);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!value.isDouble() || std::trunc(number) != number || std::fabs(number) >= 9223372036854775808.0) {
        return 0;
    }
    return static_cast<qint64>(number);
}

void QxDownload::download(const QString& fileId, const QString& folder, const QString& groupId, const QString& fileName,
                          qint64 fileSize, const QString& from, const QString& historyId)
{
    _downloadBegin(fileId, normalisedFolder(folder), groupId, fileName, fileSize, from, historyId);
}

void QxDownload::_downloadBegin(const QString& fileId, const QString& folder, const QString& groupId,
                                const QString& fileName, qint64 fileSize, const QString& from, const QString& historyId)
{
    const QString key = _getKey(fileId, folder);
    // A repeated request for a download still in the map is ignored, without a second claim or a
    // message. Once the first has ended its key is gone, and the same request starts anew.
    if (m_downloads.count(key)) {
        return;
    }
    // Asked before claiming, because claim() answers "" both for a refused name and for a file
    // that could not be made, and the page gets a different result for each.
    if (DownloadTarget::path(folder, fileName).isEmpty()) {
        qCDebug(lcDownload) << "refused a file name that cannot be a file in the folder";
        refuse(key, fileId, fileName, folder, fileSize, from, INVALID_FILE_NAME,
               QStringLiteral("无效的文件名: \"%1\"").arg(fileName));
        return;
    }
    // Claimed now, while the request is handled: two downloads of one name get two files.
    const QString path = m_claims.claim(key, folder, fileName);
    if (path.isEmpty()) {
        qCDebug(lcDownload) << "no file could be made in the folder";
        // What the search found serves the request's other entries, and goes with it unless downloads of
        // the folder run.
        if (!m_idleFoldersQueued) {
            // One clean-up is queued however many entries fail; the zero timer fires after control
            // is back in the event loop, when the rest of the request has been handled.
            m_idleFoldersQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_idleFoldersQueued = false;
                m_claims.forgetIdleFolders();
            });
        }
        refuse(key, fileId, fileName, folder, fileSize, from, CREATE_FILE_FAILED,
               QStringLiteral("无法在文件夹中创建文件: \"%1\"").arg(fileName));
        return;
    }

    std::shared_ptr<QxDownloadCallback> callback = makeCallback(key, fileId, fileName, folder, path, fileSize, from);
    // The read gets a weak pointer only, so handing it over does not keep the callback alive; the
    // map entry does.
    const std::weak_ptr<nubokit::INuboFileCallbackVoid> sdkCallback = callback;
    QxCore::QxCoreServer* server = QxCore::getCoreServerInstance();
    // In the map before the read starts: a read that fails while it is put together ends at once, and that
    // end leaves the map. A new download first shows in the next push, as waiting.
    m_downloads[key] = callback;
    const bool started = (!historyId.isEmpty() && historyId != QLatin1String("0"))
        ? server->readHistoryFileV3(fileId, historyId, path, groupId, sdkCallback)
        : server->readCloudFile(fileId, path, groupId, sdkCallback);
    // Undoes the registration, the claim and the empty file. Each step does nothing when there is
    // nothing to undo, so it does not matter if the callback has already ended and left the map.
    if (!started) {
        m_downloads.erase(key);
        m_claims.forget(key);
        DownloadTarget::release(path);
    }
}

void QxDownload::refuse(const QString& key, const QString& fileId, const QString& fileName, const QString& folder,
                        qint64 fileSize, const QString& from, const QString& result, const QString& message)
{
    // Nothing starts; the page hears of it once, as a failure.
    std::shared_ptr<QxDownloadCallback> callback = makeCallback(key, fileId, fileName, folder, folder, fileSize, from);
    // Entered first, because receDownloadChange() lists an end only when its key is in the map.
    // The local pointer keeps the callback alive if that end erases the entry during the call
    // below.
    m_downloads[key] = callback;
    callback->receFailed(0, result, message);
}

std::shared_ptr<QxDownloadCallback> QxDownload::makeCallback(const QString& key, const QString& fileId,
                                                             const QString& fileName, const QString& folder,
                                                             const QString& localFilePath, qint64 fileSize,
                                                             const QString& from)
{
    std::shared_ptr<QxDownloadCallback> callback =
        QxDownloadCallback::create(key, fileId, fileName, folder, localFilePath, fileSize, from);
    // The owner is fixed when the download is made: a later setOwner() changes new downloads only,
    // which is what lets endAllBut() tell users apart.
    callback->setOwner(m_owner);
    connect(callback.get(), &QxDownloadCallback::sendDownloadChange, this, &QxDownload::receDownloadChange);
    return callback;
}

void QxDownload::cancelDownload(const QStringList& files)
{
    for (const QString& file : files) {
        const QJsonObject entry = QJsonDocument::fromJson(file.toUtf8()).object();
        // Must be built exactly as download() builds it, folder spelling included, or the entry is
        // not found and is skipped.
        const QString key = _getKey(entry.value(QStringLiteral("fileId")).toString(),
                                    normalisedFolder(entry.value(QStringLiteral("folder")).toString()));
        const auto found = m_downloads.find(key);
        if (found == m_downloads.end()) {
            continue;
        }
        // Held here: a download that had not started ends inside this call and leaves the map.
        const std::shared_ptr<QxDownloadCallback> callback = found->second;
        callback->cancelTask();
    }
}

// A copy for loops that cancel: a cancelled download may leave m_downloads at once, which would
// invalidate an iterator of the map, and the shared pointers keep each callback alive meanwhile.
std::vector<std::shared_ptr<QxDownloadCallback>> QxDownload::callbacks() const
{
    std::vector<std::shared_ptr<QxDownloadCallback>> all;
    for (const auto& entry : m_downloads) {
        all.push_back(entry.second);
    }
    return all;
}

void QxDownload::cancelAll()
{
    for (const std::shared_ptr<QxDownloadCallback>& callback : callbacks()) {
        callback->cancelTask();
    }
}

void QxDownload::setOwner(const QString& owner)
{
    m_owner = owner;
}

void QxDownload::endAllBut(const QString& owner)
{
    // While this is set, ends only gather in m_ended, so that ending many downloads gives one push
    // after the loop instead of one for each.
    m_holdEnds = true;
    for (const std::shared_ptr<QxDownloadCallback>& callback : callbacks()) {
        // An empty owner spares nobody, not even downloads that were started with no owner.
        if (owner.isEmpty() || callback->getOwner() != owner) {
            callback->cancelAndEnd();
        }
    }
    m_holdEnds = false;
    // Now: the next user's pages must not hear of them.
    if (!m_ended.empty()) {
        _pushDownloadState(QString(), true);
    }
}

void QxDownload::receDownloadChange(const QString& key, const QxDownloadBean& bean)
{
    if (!bean.hasEnded()) {
        _pushDownloadState(key, false);
        return;
    }
    const auto found = m_downloads.find(key);
    if (found != m_downloads.end()) {
        // The element is built before the erase, since the callback may be destroyed with its map
        // entry; m_ended keeps finished JSON and needs no callback.
        m_ended.emplace(key, std::make_pair(bean.state, elementOf(*found->second)));
        m_downloads.erase(found);
    }
    // Frees the name for later downloads; a key that claimed nothing, such as a refused one, is
    // ignored.
    m_claims.forget(key);
    pushEnds();
}

// Sends ends at once when the last push of ends is at least 250 ms old, else arms the timer for
// the remainder. With that push at 1000, an end at 1100 starts a timer of 150 ms; another at 1180
// finds it running and goes out with the first at about 1250.
void QxDownload::pushEnds()
{
    if (m_holdEnds || m_ended.empty()) {
        return;
    }
    // The difference is taken without its sign: if the clock is set far back, ends go out at once
    // instead of waiting for it to catch up.
    const qint64 since = std::llabs(m_clock() - m_lastEndPushTime);
    if (since >= END_PUSH_INTERVAL_MS) {
        _pushDownloadState(QString(), true);
    } else if (!m_endPushTimer.isActive()) {
        m_endPushTimer.start(static_cast<int>(END_PUSH_INTERVAL_MS - since));
    }
}

QString QxDownload::_getKey(const QString& fileId, const QString& folder) const
{
    // The id's separators (and the escape itself) are escaped, so that a key names one id and one folder even
    // when either of them holds the separator: two downloads never share a key.
    QString escapedId = fileId;
    // Backslashes come first; in the other order the escapes added for separators would be doubled
    // too. The id "a|b" in "/x/" gives "a\|b|/x/".
    escapedId.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(KEY_SEPARATOR, QLatin1String("\\") + KEY_SEPARATOR);
    return escapedId + KEY_SEPARATOR + folder;
}

void QxDownload::_pushDownloadState(const QString& key, bool force)
{
    Q_UNUSED(key)
    if (m_downloads.empty() && m_ended.empty()) {
        return;
    }
    const qint64 now = m_clock();
    // A progress push that comes too early is dropped, not postponed: the next one reads every
    // download's current state anyway. Forced pushes skip this test but still set the time, so
    // they also hold back the progress that follows.
    if (!force && std::llabs(now - m_lastPushTime) <= PUSH_INTERVAL_MS) {
        qCDebug(lcDownload) << "刷新间隔小于" << PUSH_INTERVAL_MS;
        return;
    }
    qCDebug(lcDownload).nospace() << "上次刷新时间:" << m_lastPushTime << ", 当前时间:" << now;
    m_lastPushTime = now;

    QJsonArray queued;
    QJsonArray failed;
    QJsonArray success;
    // Relies on the order of the states: waiting and running both go to "queued", and whatever
    // lies above running, success excepted, counts as failed.
    const auto arrayOf = [&](qint32 state) -> QJsonArray& {
        return state == QxDownloadBean::StateSucceeded ? success
            : state > QxDownloadBean::StateRunning     ? failed
                                                       : queued;
    };
    for (const auto& entry : m_downloads) {
        arrayOf(entry.second->getDownloadBean().state).append(elementOf(*entry.second));
    }
    if (!m_ended.empty()) {
        // Set only when the push carries ends, so plain progress does not delay them.
        m_lastEndPushTime = now;
        for (const auto& entry : m_ended) {
            arrayOf(entry.second.first).append(entry.second.second);
        }
        // Listed once: the pushes after this one no longer carry them.
        m_ended.clear();
        // Whatever the timer was waiting to send has just been listed, even if this push was made
        // for progress.
        m_endPushTimer.stop();
    }
    const QJsonObject snapshot{
        {QStringLiteral("queued"), queued}, {QStringLiteral("failed"), failed}, {QStringLiteral("success"), success}};
    QString text = QString::fromUtf8(QJsonDocument(snapshot).toJson());
    // Removes layout only: line ends and tabs inside values are already written as escapes in JSON
    // text.
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\t')).remove(QLatin1Char('\r'));
    // Comes last, so that a slot which calls back into this object finds the ends cleared and the
    // times set.
    emit sendPushDownloadState(text);
}

QJsonObject QxDownload::elementOf(const QxDownloadCallback& callback)
{
    const QxDownloadBean bean = callback.getDownloadBean();
    QJsonObject element{
        {QStringLiteral("from"), fromObject(callback.getFrom())},
        {QStringLiteral("size"), bean.fileSize},
        {QStringLiteral("timestamp"), callback.getTimeStamp()},
        {QStringLiteral("saveDir"), callback.getFolder()},
    };
    switch (bean.state) {
    case QxDownloadBean::StateWaiting:
    case QxDownloadBean::StateRunning: {
        int percent = 0;
        if (bean.state == QxDownloadBean::StateRunning && bean.total > 0) {
            // Rounded down, so 999 of 1000 gives 99. An unknown total, 0 or less, never reaches
            // the division and leaves 0.
            percent = static_cast<int>(bean.current * 100 / bean.total);
            qCDebug(lcDownload) << "StateRunning " << bean.fileName << "percent:" << percent;
        }
        element.insert(QStringLiteral("percent"), percent);
        element.insert(QStringLiteral("uploading"), true);
        break;
    }
    case QxDownloadBean::StateSucceeded:
        element.insert(QStringLiteral("complete"), true);
        break;
    default:
        element.insert(QStringLiteral("result"), bean.result);
        element.insert(QStringLiteral("message"), bean.message);
        element.insert(QStringLiteral("failed"), true);
        break;
    }
    return element;
}
