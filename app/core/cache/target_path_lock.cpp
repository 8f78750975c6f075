/*
 * Keeps one process-wide set of held paths: a constructor sleeps until its path is absent from the
 * set and then inserts it, and the destructor erases it and wakes the waiters.
 */
#include "core/cache/target_path_lock.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

struct BusyPaths {
    std::mutex mutex;
    std::condition_variable released;
    std::set<QString> paths;
};

// Never destroyed: a load may still hold a path while the program exits.
BusyPaths& busyPaths()
{
    static BusyPaths* const busy = new BusyPaths;
    return *busy;
}

} // namespace

TargetPathLock::TargetPathLock(const QString& path) : m_path(path)
{
    BusyPaths& busy = busyPaths();
    std::unique_lock<std::mutex> lock(busy.mutex);
    busy.released.wait(lock, [&] { return busy.paths.count(m_path) == 0; });
    busy.paths.insert(m_path);
}

TargetPathLock::~TargetPathLock()
{
    BusyPaths& busy = busyPaths();
    {
        std::lock_guard<std::mutex> lock(busy.mutex);
        busy.paths.erase(m_path);
    }
    // Waiters of all paths share one condition, so waking a single one could pick a thread whose
    // path is still held and leave the right one asleep.
    busy.released.notify_all();
}
