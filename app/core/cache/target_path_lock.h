#ifndef APP_CORE_CACHE_TARGET_PATH_LOCK_H
#define APP_CORE_CACHE_TARGET_PATH_LOCK_H

#include <QString>

// Serialises the writers of one cached file: two loads of one picture would otherwise fetch into the same
// temporary file, or save over each other. Held for its scope; a second holder of the same path waits, holders
// of other paths never do. Any thread.
class TargetPathLock {
public:
    explicit TargetPathLock(const QString& path);
    ~TargetPathLock();
    TargetPathLock(const TargetPathLock&) = delete;
    TargetPathLock& operator=(const TargetPathLock&) = delete;

private:
    const QString m_path;
};

#endif
