#ifndef NUBOKIT_LOG_TASKLOG_NUBOTHREADLOCAL_H
#define NUBOKIT_LOG_TASKLOG_NUBOTHREADLOCAL_H

#include <memory>

// A per-thread pointer slot: each thread sees its own object, which the slot owns and deletes when that
// thread ends, whoever started the thread (Qt, the standard library or the process itself). There is one
// slot per type T.
template <typename T> class NuboThreadLocal {
public:
    // The calling thread's object, or null when none was set.
    static T* get() { return holder().get(); }
    // Deletes the object it replaces.
    static void set(T* value) { holder().reset(value); }

private:
    static std::unique_ptr<T>& holder()
    {
        static thread_local std::unique_ptr<T> value;
        return value;
    }
};

#endif
