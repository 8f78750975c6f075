#include "core/thread/qx_core_mutex.h"

#include <QMutex>

QxCoreMutex::QxCoreMutex(bool recursive)
    : m_mutex(std::make_unique<QMutex>(recursive ? QMutex::Recursive : QMutex::NonRecursive))
{}

QxCoreMutex::~QxCoreMutex() = default;

void QxCoreMutex::lock()
{
    m_mutex->lock();
}

void QxCoreMutex::unlock()
{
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
