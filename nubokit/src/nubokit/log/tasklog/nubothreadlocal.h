#ifndef NUBOKIT_LOG_TASKLOG_NUBOTHREADLOCAL_H
#define NUBOKIT_LOG_TASKLOG_NUBOTHREADLOCAL_H

#include <QThreadStorage>

// A per-thread pointer slot over Qt's per-thread storage. The slot owns each thread's object and deletes it
// when that thread ends, for threads that Qt did not start as well.
template <typename T>
class NuboThreadLocal {
public:
    // The calling thread's object, or null when none was set.
    T* get() { return m_storage.hasLocalData() ? m_storage.localData() : nullptr; }
    // Deletes the object it replaces.
    void set(T* value) { m_storage.setLocalData(value); }

private:
    QThreadStorage<T*> m_storage;
};

#endif
