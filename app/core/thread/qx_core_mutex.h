#ifndef APP_CORE_THREAD_QX_CORE_MUTEX_H
#define APP_CORE_THREAD_QX_CORE_MUTEX_H

#include <memory>

class QMutex;

// The application's mutex. Every instance in the application is built recursive, so a thread that holds
// one may take it again (a listener called back under the user manager's lock, for one).
class QxCoreMutex {
public:
    explicit QxCoreMutex(bool recursive);
    ~QxCoreMutex();
    QxCoreMutex(const QxCoreMutex&) = delete;
    QxCoreMutex& operator=(const QxCoreMutex&) = delete;

    void lock();
    void unlock();

private:
    std::unique_ptr<QMutex> m_mutex;
};

// Locks for its whole scope; a null mutex does nothing, so a caller can lock conditionally.
class QxCoreMutexGuard {
public:
    explicit QxCoreMutexGuard(QxCoreMutex* mutex);
    ~QxCoreMutexGuard();
    QxCoreMutexGuard(const QxCoreMutexGuard&) = delete;
    QxCoreMutexGuard& operator=(const QxCoreMutexGuard&) = delete;

private:
    QxCoreMutex* m_mutex;
};

#endif
