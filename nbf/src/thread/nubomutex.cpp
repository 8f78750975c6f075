#include "thread/nubomutex.h"

#include <QMutex>

class NuboMutexData {
public:
    QMutex mutex{QMutex::NonRecursive};
};

NuboMutex::NuboMutex() : m_data(new NuboMutexData)
{}

NuboMutex::~NuboMutex()
{
    delete m_data;
}

void NuboMutex::lock()
{
    m_data->mutex.lock();
}

void NuboMutex::unlock()
{
    m_data->mutex.unlock();
}

NuboMutexGuard::NuboMutexGuard(NuboMutex* mutex) : m_mutex(mutex)
{
    if (m_mutex) {
        m_mutex->lock();
    }
}

NuboMutexGuard::~NuboMutexGuard()
{
    if (m_mutex) {
        m_mutex->unlock();
    }
}
