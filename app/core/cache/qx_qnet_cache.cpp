/*
 * Turns a picture URL into a local file on a pool thread and reports back on the object's own
 * thread. load() picks the work for the kind of URL and starts a loader; its notice fills m_info
 * on the pool thread and emits sendDone, and receDone then runs the done function if that load is
 * still the current one. QxQNetCacheExt puts a second loader between the file's arrival and
 * sendDone. The loader pointers and results are changed under globalCacheMutex, which must not be
 * held while waiting for a run.
 */
#include "core/cache/qx_qnet_cache.h"

#include "core/cache/base64_util.h"
#include "core/cache/url_downloader.h"
#include "core/path_mgr.h"

#include <QCoreApplication>
#include <QFileInfo>

using QxCoreInner::CacheDataPool;
using QxCoreInner::globalCacheMutex;

namespace {

const QString LOADER_EXCEPTION = QStringLiteral("loader exception");

// The two file loads: failures travel in the bean, never as exceptions.
std::shared_ptr<PictureFileBean> loadDataUrl(const DefaultLoadCacheParam& param)
{
    auto bean = std::make_shared<PictureFileBean>();
    const QString path = Base64Util::download(param.url, param.folder, &bean->hold);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        bean->data = path;
    } else {
        bean->result = FAILED_DOWNLOAD_URL;
        // download() hands out the hold just before it returns a path, so one is set here only if
        // the file vanished in between.
        bean->hold.reset();
    }
    return bean;
}

std::shared_ptr<PictureFileBean> loadWebUrl(const DefaultLoadCacheParam& param)
{
    auto bean = std::make_shared<PictureFileBean>();
    const std::shared_ptr<std::atomic<bool>> cancelled = param.cancelled;
    // The callback owns a share of the flag, so it can still be read after the cache has dropped
    // its own or is gone. No flag means not cancelled.
    UrlDownloader::instance()->download(param.url, param.folder, bean.get(),
                                        [cancelled] { return cancelled && cancelled->load(); });
    return bean;
}

} // namespace

namespace QxCore {

QxQNetCache::QxQNetCache(QObject* parent) : QObject(parent)
{
    if (!parent && QCoreApplication::instance()) {
        // An object made on another thread must live on the application's thread for receDone to
        // run there. One with a parent cannot be moved apart from it.
        moveToThread(QCoreApplication::instance()->thread());
    }
    // The default connection type compares threads at each emit, so a notice from the pool is
    // queued and receDone runs after the emitting thread has moved on, not inside its locked
    // section.
    connect(this, &QxQNetCache::sendDone, this, &QxQNetCache::receDone);
}

QxQNetCache::~QxQNetCache()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    cancelFetch();
    abandonLoader(m_loader);
}

void QxQNetCache::cancelFetch()
{
    if (m_fetchCancelled) {
        m_fetchCancelled->store(true);
        m_fetchCancelled.reset();
    }
}

void QxQNetCache::setDoneFunc(const std::function<void()>& done)
{
    m_doneFunc = done;
}

void QxQNetCache::load(const QString& url, const QString& folder)
{
    // Returns before resetData(), so a running load and the last result are left as they are.
    if (url.isEmpty()) {
        return;
    }
    QxCoreMutexGuard guard(&globalCacheMutex());
    resetData();
    ++m_generation;
    // A fresh flag for each load: the replaced run keeps the old one, which stays true.
    m_fetchCancelled = std::make_shared<std::atomic<bool>>(false);
    const DefaultLoadCacheParam param{url, folder.isEmpty() ? PathMgr::getPublicUrlCacheFolderPath() : folder,
                                      m_fetchCancelled};
    using Work = std::function<std::shared_ptr<PictureFileBean>(const DefaultLoadCacheParam&)>;
    const Work work = Base64Util::isBase64Icon(url) ? Work(loadDataUrl) : Work(loadWebUrl);
    m_loader = CacheDataPool::instance().createLoader<PictureFileBean>(this, work, param);
    // The mutex is held until load() returns, so even a run that ends at once cannot report before
    // m_loader is set.
    m_loader->start();
}

void QxQNetCache::waitForDone()
{
    std::shared_ptr<FileLoader> loader;
    {
        QxCoreMutexGuard guard(&globalCacheMutex());
        // Copied under the mutex but waited on without it, because the run needs the mutex to
        // report before it can end.
        loader = m_loader;
    }
    if (loader) {
        loader->waitForFinished();
    }
}

void QxQNetCache::onLoadDataReady()
{
    setupData();
    emit sendDone(m_generation);
}

void QxQNetCache::onLoadDataException()
{
    m_info.errorCode = LOADER_EXCEPTION;
    emit sendDone(m_generation);
}

bool QxQNetCache::isDataSetup()
{
    return m_info.ready;
}

void QxQNetCache::setupData()
{
    const std::shared_ptr<PictureFileBean> bean = m_loader ? m_loader->result() : nullptr;
    if (!bean) {
        m_info.ready = false;
        m_info.errorCode = LOADER_EXCEPTION;
    } else if (!bean->result.isEmpty()) {
        m_info.ready = false;
        m_info.errorCode = bean->result;
        m_info.message = bean->msg;
    } else {
        m_info.path = bean->data;
        m_info.hold = bean->hold;
        m_info.ready = true;
    }
}

void QxQNetCache::resetData()
{
    m_info = QxQNetCacheInfo();
    cancelFetch();
    abandonLoader(m_loader);
}

void QxQNetCache::onDone()
{
    if (m_doneFunc) {
        m_doneFunc();
    }
}

void QxQNetCache::receDone(quint64 generation)
{
    std::shared_ptr<FileLoader> loader;
    {
        QxCoreMutexGuard guard(&globalCacheMutex());
        // If load 1 has queued its notice when load 2 starts, m_generation is 2 and the notice
        // carrying 1 is dropped here.
        if (generation != m_generation || !m_loader || m_loader->isCancelled()) {
            return;
        }
        loader = m_loader;
    }
    // Runs without the mutex. The done function may call load(), which clears m_loader; the local
    // copy keeps this loader alive for the lines below.
    onDone();
    loader->detachObserver();
    QxCoreMutexGuard guard(&globalCacheMutex());
    // The done function may have started a newer load.
    if (m_loader == loader) {
        m_loader.reset();
    }
}

QxQNetCacheExt::QxQNetCacheExt(QObject* parent) : QxQNetCache(parent)
{}

QxQNetCacheExt::~QxQNetCacheExt()
{
    // Both loaders, before the base part goes: a notice must never reach a half-destroyed observer.
    QxCoreMutexGuard guard(&globalCacheMutex());
    cancelFetch();
    abandonLoader(m_extraLoader);
    abandonLoader(m_loader);
}

void QxQNetCacheExt::setExtraWorkFunc(const ExtraWorkFunc& work)
{
    m_extraWorkFunc = work;
}

void QxQNetCacheExt::waitForDone()
{
    // The file load first: its notice, which is part of its run, creates the extra loader, so
    // m_extraLoader is settled once this wait returns.
    QxQNetCache::waitForDone();
    std::shared_ptr<ExtraLoader> extra;
    {
        QxCoreMutexGuard guard(&globalCacheMutex());
        extra = m_extraLoader;
    }
    if (extra) {
        extra->waitForFinished();
    }
}

void QxQNetCacheExt::onLoadDataReady()
{
    // Both loaders report here, and m_info.ready tells them apart: resetData() clears it, and the
    // file's success sets it before the extra work starts.
    if (m_info.ready) {
        // The extra work has ended.
        setupData();
        emit sendDone(currentGeneration());
        return;
    }
    // Named with its class, since a plain call would reach the override, which reads the extra
    // loader.
    QxQNetCache::setupData();
    if (!m_info.errorCode.isEmpty()) {
        emit sendDone(currentGeneration());
        return;
    }
    abandonLoader(m_extraLoader);
    // The loader copies m_info with its hold, so the file cannot be trimmed away while the extra
    // work reads it.
    m_extraLoader = CacheDataPool::instance().createLoader<IQxQNetCacheData>(this, m_extraWorkFunc, m_info);
    m_extraLoader->start();
}

bool QxQNetCacheExt::isDataSetup()
{
    return m_extraData && m_extraData->ready;
}

void QxQNetCacheExt::setupData()
{
    // The work may return an empty pointer; the load then still ends with a done call, and
    // isDataSetup() stays false.
    m_extraData = m_extraLoader ? m_extraLoader->result() : nullptr;
    if (m_extraData) {
        m_extraData->ready = true;
    }
}

void QxQNetCacheExt::resetData()
{
    QxQNetCache::resetData();
    m_extraData.reset();
    abandonLoader(m_extraLoader);
}

} // namespace QxCore
