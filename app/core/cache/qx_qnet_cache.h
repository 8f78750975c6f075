#ifndef APP_CORE_CACHE_QX_QNET_CACHE_H
#define APP_CORE_CACHE_QX_QNET_CACHE_H

#include "core/cache/cache_data_loader.h"
#include "core/cache/url_downloader.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Pictures named by URL (a tab's favicon, the user's avatar), fetched once into a cache folder on the picture
// pool and handed back as local files on the GUI thread. Nothing in the cache expires, but the pictures of a
// folder are bounded: beyond PICTURE_CACHE_BYTES or PICTURE_CACHE_FILES the least recently used go, save those
// that a load or a window holds (PictureUseRecord).

// The parameter of a file load.
struct DefaultLoadCacheParam {
    QString url;
    QString folder;
    // Set when the load is replaced or its cache goes: a fetch under way then ends at its next progress report.
    std::shared_ptr<std::atomic<bool>> cancelled;
};

namespace QxCore {

// The base of what a load hands back: `ready` when the value is valid; otherwise, after a failure,
// `errorCode` ("failed download url", "download url canceled", "loader exception") and `message`.
class IQxQNetCacheData {
public:
    virtual ~IQxQNetCacheData() = default;

    bool ready = false;
    QString errorCode;
    QString message;
};

// A file load's result: the local file when ready, and its hold: while this info or a copy of it lives, the file
// stays in the cache. A window keeps a copy of the hold for the picture it shows.
class QxQNetCacheInfo : public IQxQNetCacheData {
public:
    QString path;
    std::shared_ptr<const PictureHold> hold;
};

// What an extra work function makes of a loaded file. T must be safe to build off the GUI thread (QImage,
// never QPixmap).
template <typename T> class QxQNetCacheExtraData : public IQxQNetCacheData {
public:
    T data{};
};

// Loads one picture at a time. GUI thread (the object lives on the application's thread), except where a
// member says otherwise.
class QxQNetCache : public QObject, public QxCoreInner::ICacheDataObserver {
    Q_OBJECT
public:
    using FileLoader =
        QxCoreInner::CacheDataLoader<PictureFileBean,
                                     std::function<std::shared_ptr<PictureFileBean>(const DefaultLoadCacheParam&)>,
                                     DefaultLoadCacheParam>;

    explicit QxQNetCache(QObject* parent = nullptr);
    // Detaches from its loaders and cancels a fetch under way; a run still on the pool ends unseen.
    ~QxQNetCache() override;

    // Called on the GUI thread once per load that no later load replaced, after success and failure alike;
    // it reads getCacheInfo() (or getExtraData()). Set it before the first load.
    void setDoneFunc(const std::function<void()>& done);
    // Starts a load, replacing a running one (whose fetch is cancelled and whose result is dropped). An empty
    // URL does nothing and no done call follows; an empty folder means the shared URL cache folder. Data URLs of
    // PNG and JPEG pictures are decoded and stored; other URLs are fetched when http or https.
    void load(const QString& url, const QString& folder);
    const QxQNetCacheInfo& getCacheInfo() const { return m_info; }

    // Blocks until the current load's work has ended (tests, shutdown).
    virtual void waitForDone();
    // Pool thread, with the global cache mutex held.
    void onLoadDataReady() override;
    void onLoadDataException() override;
    virtual bool isDataSetup();

signals:
    // The load of `generation` ended; emitted on the pool thread.
    void sendDone(quint64 generation);

protected slots:
    void receDone(quint64 generation);

protected:
    // Pool thread, with the global cache mutex held: fills the info from the file loader's result.
    virtual void setupData();
    // With the global cache mutex held: forgets the result and lets go of the running load.
    virtual void resetData();
    // Runs the done function.
    virtual void onDone();

    // Cancels the current load's fetch, if one is under way.
    void cancelFetch();
    // Lets go of `loader` (see ICacheDataLoader::abandon) and clears the reference.
    template <typename L> static void abandonLoader(std::shared_ptr<L>& loader)
    {
        if (loader) {
            loader->abandon();
            loader.reset();
        }
    }
    // Under the global cache mutex; only the current load's notices reach this object.
    quint64 currentGeneration() const { return m_generation; }

    QxQNetCacheInfo m_info;
    std::shared_ptr<FileLoader> m_loader;

private:
    std::function<void()> m_doneFunc;
    // The current load's cancel flag, shared with its parameter.
    std::shared_ptr<std::atomic<bool>> m_fetchCancelled;
    // Counts loads, so a notice that was queued for a replaced load never ends a newer one.
    quint64 m_generation = 0;
};

// A cache whose load goes on, after the file has arrived, to an extra work function on the pool (the avatar
// decodes its picture there); the done function then reads getExtraData().
class QxQNetCacheExt : public QxQNetCache {
    Q_OBJECT
public:
    using ExtraWorkFunc = std::function<std::shared_ptr<IQxQNetCacheData>(const QxQNetCacheInfo&)>;
    using ExtraLoader = QxCoreInner::CacheDataLoader<IQxQNetCacheData, ExtraWorkFunc, QxQNetCacheInfo>;

    explicit QxQNetCacheExt(QObject* parent = nullptr);
    ~QxQNetCacheExt() override;

    // Runs on a pool thread with the loaded file's info and returns the extra data (it may throw: the load
    // then ends with "loader exception"). Set it before the first load.
    void setExtraWorkFunc(const ExtraWorkFunc& work);
    // Empty until the extra work has run for the current load.
    std::shared_ptr<IQxQNetCacheData> getExtraData() const { return m_extraData; }

    void waitForDone() override;
    void onLoadDataReady() override;
    // The extra data's ready flag; false while there is none.
    bool isDataSetup() override;

protected:
    void setupData() override;
    void resetData() override;

private:
    ExtraWorkFunc m_extraWorkFunc;
    std::shared_ptr<IQxQNetCacheData> m_extraData;
    std::shared_ptr<ExtraLoader> m_extraLoader;
};

} // namespace QxCore

#endif
