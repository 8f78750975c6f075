#ifndef APP_CORE_SESSION_STORED_SESSION_H
#define APP_CORE_SESSION_STORED_SESSION_H

#include "core/session/session_store.h"
#include "core/thread/qx_core_mutex.h"

#include <memory>
#include <string>

// Where the signed-in session (the SessionJson text) lives between runs, for the user manager:
// - the desktop keyring whenever one answers; the file form then holds no session;
// - the file form (scrambled, in preference.json) only where no keyring can be reached at all;
// - memory, for this run only, when the keyring refuses or does not answer, or when neither store can be
//   used; one warning per run says so. Such a session is never written to the file.
// Loading asks memory, then the keyring, then the file; a session found in the file while the keyring
// answers is newer than the keyring's and moves into it.
//
// Any thread, but each call may wait for the keyring up to its bound (20 s): never the GUI thread, and never
// under another lock (the user manager calls it from a queue of its own). Lock order: this one, then the
// preference store's.
class StoredSession {
public:
    // The application's: the desktop keyring and the file form.
    static StoredSession& instance();

    StoredSession(std::unique_ptr<SessionStore> keyring, std::unique_ptr<SessionStore> file);
    StoredSession(const StoredSession&) = delete;
    StoredSession& operator=(const StoredSession&) = delete;

    // The stored session text, "" when there is none.
    std::string load();
    // True when the keyring or the file holds the session now; false when it lasts this run only.
    bool save(const std::string& sessionJson);
    // Removes the session from every store that can be reached.
    void remove();

private:
    void keepInMemory(const std::string& sessionJson, const char* why);

    QxCoreMutex m_mutex{true};
    std::unique_ptr<SessionStore> m_keyring;
    std::unique_ptr<SessionStore> m_file;
    std::string m_memory;
    bool m_warned = false;
};

#endif
