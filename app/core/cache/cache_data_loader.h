#ifndef APP_CORE_CACHE_CACHE_DATA_LOADER_H
#define APP_CORE_CACHE_CACHE_DATA_LOADER_H

#include "core/thread/qx_core_mutex.h"

#include <QFutureInterface>

class QThreadPool;

#include <functional>
#include <memory>
#include <vector>

namespace QxCoreInner {

// The picture pool: every picture load and decode runs here, on a few threads of its own, so that slow or
// hostile picture servers never hold the global pool that sign-in and the other background tasks need. The
// picture cache owns it; it is made on first use and never destroyed (a run may outlive the application
// object). Any thread.
QThreadPool* picturePool();
// Waits up to `msecs` (negative: without limit) for every run on the picture pool to end; true when none is
// left. The shutdown waits here with a deadline. Never from a picture pool thread.
bool waitForPicturePool(int msecs);

// Guards every loader's observer pointer and every call from a loader into its observer, so that an owner
// that detaches under it is never called afterwards. Recursive; process-wide.
QxCoreMutex& globalCacheMutex();

// Told, on the pool thread and with globalCacheMutex held, how a loader's run ended.
class ICacheDataObserver {
public:
    virtual void onLoadDataReady() = 0;
    virtual void onLoadDataException() = 0;

protected:
    ~ICacheDataObserver() = default;
};

// One run of a work function on the picture pool, reported to an observer that may detach at any
// time. Made by CacheDataPool, which keeps it alive until its run has ended.
class ICacheDataLoader : public std::enable_shared_from_this<ICacheDataLoader> {
public:
    explicit ICacheDataLoader(ICacheDataObserver* observer);
    virtual ~ICacheDataLoader();
    ICacheDataLoader(const ICacheDataLoader&) = delete;
    ICacheDataLoader& operator=(const ICacheDataLoader&) = delete;

    // Queues the run on the picture pool. Once per loader; any thread.
    void start();
    // Blocks until the run has ended (or was dropped before it began); returns at once when never started.
    // Never with globalCacheMutex held: the run needs it to report.
    void waitForFinished();
    // The owner lets go: no notice reaches it any more, and a run that has not begun never will. A run that
    // has begun goes on to its end unseen. Any thread.
    void abandon();
    // Set by abandon(); any thread.
    bool isCancelled();
    // No further notice reaches the observer; the run is left alone. Any thread.
    void detachObserver();

protected:
    // The work, on the pool thread; reports through notifyReady or notifyException.
    virtual void loadData() = 0;
    void notifyReady();
    void notifyException();

private:
    void runOnPool();

    ICacheDataObserver* m_observer; // guarded by globalCacheMutex
    bool m_cancelled = false;       // guarded by globalCacheMutex
    QFutureInterface<void> m_future;
};

// A loader of one result T made by F (called as std::shared_ptr<T>(const P&)) from a copy of P.
template <typename T, typename F, typename P> class CacheDataLoader : public ICacheDataLoader {
public:
    CacheDataLoader(ICacheDataObserver* observer, const F& work, const P& param)
        : ICacheDataLoader(observer), m_work(work), m_param(param)
    {}

    // The work's result, empty until the work has run. Read by the observer inside its notice.
    std::shared_ptr<T> result() const { return m_result; }

protected:
    void loadData() override
    {
        try {
            m_result = m_work(m_param);
        } catch (...) {
            notifyException();
            return;
        }
        notifyReady();
    }

private:
    const F m_work;
    const P m_param;
    std::shared_ptr<T> m_result;
};

// Holds every loader whose run has not ended, so that a loader outlives an owner that let go of it while
// its run is still on the pool. A loader leaves when its run has ended.
class CacheDataPool {
public:
    static CacheDataPool& instance();

    // A new loader, held here until its run ends (or until it is dropped unstarted). Any thread.
    template <typename T, typename F, typename P>
    std::shared_ptr<CacheDataLoader<T, F, P>> createLoader(ICacheDataObserver* observer, const F& work, const P& param)
    {
        auto loader = std::make_shared<CacheDataLoader<T, F, P>>(observer, work, param);
        add(loader);
        return loader;
    }

    // Loaders held now; for the tests.
    size_t size();

private:
    friend class ICacheDataLoader;
    CacheDataPool() = default;
    void add(const std::shared_ptr<ICacheDataLoader>& loader);
    void remove(const ICacheDataLoader* loader);

    std::vector<std::shared_ptr<ICacheDataLoader>> m_loaders; // guarded by globalCacheMutex
};

} // namespace QxCoreInner

#endif
