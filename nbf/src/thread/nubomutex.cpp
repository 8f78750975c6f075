#include "thread/nubomutex.h"

#include <QMutex>

#include "thread/tsanannotation.h"

class NuboMutexData {
public:
    QMutex mutex{QMutex::NonRecursive};
};

NuboMutex::NuboMutex() : m_data(new NuboMutexData)
{}

NuboMutex::~NuboMutex()
{
    delete m_data;
    // A lock after destruction (a static destroyed while a pool thread still uses it) then faults at once on
    // the null instead of locking freed memory. Volatile, so that the store is not dropped as dead.
    *static_cast<NuboMutexData* volatile*>(&m_data) = nullptr;
}

// Marked for ThreadSanitizer, which does not see inside Qt's mutex.
void NuboMutex::lock()
{
    m_data->mutex.lock();
    nubokit::tsanAcquire(m_data);
}

void NuboMutex::unlock()
{
    nubokit::tsanRelease(m_data);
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
