#ifndef APP_CORE_PLATFORM_KEYRING_SESSION_STORE_H
#define APP_CORE_PLATFORM_KEYRING_SESSION_STORE_H

#include "core/session/session_store.h"

#include <memory>
#include <mutex>

class QObject;
class QThread;

// The session in the desktop keyring (the Secret Service, through QtKeychain): service "Ostrel", key
// "session". Unreachable when the session bus or a keyring service on it cannot be found, or before the
// application object exists; then nothing is asked of the keyring at all. Keyring jobs run on a thread of
// the store's own, and every call waits for its job with a bound (a job still running then counts as
// refused). Any thread.
class KeyringSessionStore : public SessionStore {
public:
    // Long enough for a user to answer the keyring's unlock prompt.
    static const int DEFAULT_TIMEOUT_MS = 20000;

    explicit KeyringSessionStore(int timeoutMs = DEFAULT_TIMEOUT_MS);
    ~KeyringSessionStore() override;
    KeyringSessionStore(const KeyringSessionStore&) = delete;
    KeyringSessionStore& operator=(const KeyringSessionStore&) = delete;

    Loaded load() override;
    Status save(const std::string& sessionJson) override;
    Status remove() override;

private:
    enum class Operation { Read, Write, Delete };
    Loaded run(Operation operation, const std::string& text);

    int m_timeoutMs;
    std::unique_ptr<QThread> m_thread;
    std::once_flag m_started;
    // Lives on m_thread; the jobs are started in its context.
    QObject* m_context;
};

#endif
