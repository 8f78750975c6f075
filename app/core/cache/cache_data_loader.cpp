#include "core/cache/cache_data_loader.h"

#include "thread/poolhandoff.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcCacheLoader, "ostrel.core.cache")
} // namespace

namespace QxCoreInner {

namespace {

// Few: a picture is small, and a picture that takes long is stopped by its time limit.
const int PICTURE_POOL_THREADS = 2;

} // namespace

QThreadPool* picturePool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(PICTURE_POOL_THREADS);
        return made;
    }();
    return pool;
}

bool waitForPicturePool(int msecs)
{
    return picturePool()->waitForDone(msecs);
}

// The mutex and the pool are never destroyed: a run may still be on the pool while the program exits.
QxCoreMutex& globalCacheMutex()
{
    static QxCoreMutex* const mutex = new QxCoreMutex(true);
    return *mutex;
}

ICacheDataLoader::ICacheDataLoader(ICacheDataObserver* observer) : m_observer(observer)
{}

ICacheDataLoader::~ICacheDataLoader() = default;

void ICacheDataLoader::start()
{
    m_future.reportStarted();
    // The runnable holds the loader too, so it stays whole until the run has left it.
    std::shared_ptr<ICacheDataLoader> self = shared_from_this();
    nubokit::startOnPool(*picturePool(), [self] { self->runOnPool(); });
}

void ICacheDataLoader::waitForFinished()
{
    m_future.waitForFinished();
}

void ICacheDataLoader::abandon()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    m_observer = nullptr;
    m_cancelled = true;
    // Only a run that has not begun looks at this.
    m_future.cancel();
}

bool ICacheDataLoader::isCancelled()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    return m_cancelled;
}

void ICacheDataLoader::detachObserver()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    m_observer = nullptr;
}

void ICacheDataLoader::notifyReady()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    if (!m_observer) {
        return;
    }
    try {
        m_observer->onLoadDataReady();
    } catch (...) {
        if (m_observer) {
            m_observer->onLoadDataException();
        }
    }
}

void ICacheDataLoader::notifyException()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    if (m_observer) {
        m_observer->onLoadDataException();
    }
}

void ICacheDataLoader::runOnPool()
{
    try {
        if (!m_future.isCanceled()) {
            loadData();
        }
    } catch (...) {
        qCWarning(lcCacheLoader) << "a cache loader's observer threw while reporting a failure";
    }
    m_future.reportFinished();
    CacheDataPool::instance().remove(this);
}

CacheDataPool& CacheDataPool::instance()
{
    static CacheDataPool* const pool = new CacheDataPool;
    return *pool;
}

size_t CacheDataPool::size()
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    return m_loaders.size();
}

void CacheDataPool::add(const std::shared_ptr<ICacheDataLoader>& loader)
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    m_loaders.push_back(loader);
}

void CacheDataPool::remove(const ICacheDataLoader* loader)
{
    QxCoreMutexGuard guard(&globalCacheMutex());
    m_loaders.erase(
        std::remove_if(m_loaders.begin(), m_loaders.end(),
                       [loader](const std::shared_ptr<ICacheDataLoader>& held) { return held.get() == loader; }),
        m_loaders.end());
}

} // namespace QxCoreInner
