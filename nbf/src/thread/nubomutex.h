#ifndef NBF_THREAD_NUBOMUTEX_H
#define NBF_THREAD_NUBOMUTEX_H

class NuboMutexData;

// The plain, non-recursive mutex of the foundation and the SDK: a thread that locks it twice blocks
// forever. Where two are held at once, an address-list lock is taken before the handle pool's lock.
class NuboMutex {
public:
    NuboMutex();
    // The mutex must not be locked at this time.
    ~NuboMutex();
    NuboMutex(const NuboMutex&) = delete;
    NuboMutex& operator=(const NuboMutex&) = delete;

    void lock();
    // Only the owning thread may unlock.
    void unlock();

private:
    NuboMutexData* m_data;
};

// Locks for its whole scope. A null mutex is accepted and does nothing, so a caller can lock conditionally.
class NuboMutexGuard {
public:
    explicit NuboMutexGuard(NuboMutex* mutex);
    ~NuboMutexGuard();
    NuboMutexGuard(const NuboMutexGuard&) = delete;
    NuboMutexGuard& operator=(const NuboMutexGuard&) = delete;

private:
    NuboMutex* m_mutex;
};

#endif
