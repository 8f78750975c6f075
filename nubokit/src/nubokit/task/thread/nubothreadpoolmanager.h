#ifndef NUBOKIT_TASK_THREAD_NUBOTHREADPOOLMANAGER_H
#define NUBOKIT_TASK_THREAD_NUBOTHREADPOOLMANAGER_H

// The SDK's four thread pools: normal (API requests), upload, download, and event (usage events and
// task-log writing). Each pool is made when the first task of its kind arrives, sized from the
// configuration at that moment, and keeps that size.
//
// Threads: start() may be called from any thread, pool threads included. close() and waitForDone() block
// until every pool is idle and must not be called from a pool thread.

#include <memory>

#include "nubokit/task/nubotasktype.h"
#include "thread/nubomutex.h"

class NuboTask;
class QThreadPool;

// Owns a Qt pool made without a parent; destroying it waits for the pool's queued and running work.
class NubokitThreadPool {
public:
    NubokitThreadPool();
    virtual ~NubokitThreadPool();

    QThreadPool& pool() { return *m_pool; }

private:
    std::unique_ptr<QThreadPool> m_pool;
};

class NuboThreadPool {
public:
    explicit NuboThreadPool(unsigned long maxThreadCount);
    ~NuboThreadPool();

    // Takes the task; a pool thread runs it and deletes it. Nothing the task throws ends the pool thread.
    void start(NuboTask* task);
    // At most `msecs` (-1: no limit); whether the pool has run everything it was given.
    bool waitForDone(int msecs = -1);
    int maxThreadCount() const;

private:
    std::unique_ptr<NubokitThreadPool> m_holder;
};

class NuboThreadPoolManager {
public:
    enum ThreadPoolType { POOL_NORMAL = 0, POOL_UPLOAD = 1, POOL_DOWNLOAD = 2, POOL_EVENT = 3, POOL_COUNT = 4 };

    // The process's manager, destroyed at exit after the SDK module, whose last unInit closes it.
    static NuboThreadPoolManager* instance();

    // A manager of its own, for tests; the process uses instance().
    NuboThreadPoolManager();
    // Destroys the pools that were made, in index order; each waits for its work first.
    ~NuboThreadPoolManager();
    NuboThreadPoolManager(const NuboThreadPoolManager&) = delete;
    NuboThreadPoolManager& operator=(const NuboThreadPoolManager&) = delete;

    // Takes the task and queues it on the pool of its kind; returns at once.
    void start(NuboTask* task);
    // Clears the tasks' abort flag.
    void prepare();
    // Sets the abort flag, then waits without a time limit until every pool made so far is idle: queued
    // tasks run and end at once as cancelled. The pools stay and keep accepting tasks.
    void close();
    // Each pool that exists, normal, upload, download, event, in turn, within `msecs` in all (-1: no limit);
    // whether every one was idle in its turn.
    bool waitForDone(int msecs = -1);

    // The pool of that kind, made on first use with maxThreadByType(type) threads.
    NuboThreadPool* threadPoolBy(ThreadPoolType type);

    // 3 upload, 4 download, 5 event; every other kind the normal pool.
    static ThreadPoolType switchTaskTo(nubokit::TaskType type);
    // The configuration's count for the pool.
    static int maxThreadByType(ThreadPoolType type);

private:
    NuboMutex m_mutex;
    NuboThreadPool* m_pools[POOL_COUNT] = {};
};

#endif
