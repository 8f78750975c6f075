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
    nubokit::tsanRelease(m_mutex.get());
    m_mutex->unlock();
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
