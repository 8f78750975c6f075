#include "core/thread/qx_core_mutex.h"

#include <QMutex>

#include "thread/tsanannotation.h"

QxCoreMutex::QxCoreMutex(bool recursive)
    : m_mutex(std::make_unique<QMutex>(recursive ? QMutex::Recursive : QMutex::NonRecursive))
{}

QxCoreMutex::~QxCoreMutex() = default;

// Marked for ThreadSanitizer, which does not see inside Qt's mutex.
void QxCoreMutex::lock()
{
    m_mutex->lock();
    nubokit::tsanAcquire(m_mutex.get());
}

void QxCoreMutex::unlock()
{
    // Read before the release, so that a thread which takes the lock next and then frees this object is
    // ordered after the read.
    QMutex* mutex = m_mutex.get();
    nubokit::tsanRelease(mutex);
    mutex->unlock();
}

QxCoreMutexGuard::QxCoreMutexGuard(QxCoreMutex* mutex) : m_mutex(mutex)
{
    if (m_mutex) {
        m_mutex->lock();
    }
}

QxCoreMutexGuard::~QxCoreMutexGuard()
{
    if (m_mutex) {
        m_mutex->unlock();
    }
}
