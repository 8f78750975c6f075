#ifndef APP_CORE_SESSION_FILE_SESSION_STORE_H
#define APP_CORE_SESSION_FILE_SESSION_STORE_H

#include "core/session/session_store.h"

// The session as the scrambled "session" member of preference.json. Only for machines where no keyring can
// be reached; unusable (Unreachable) without a 25-byte preference key, though remove() still clears the
// member. Any thread.
class FileSessionStore : public SessionStore {
public:
    Loaded load() override;
    Status save(const std::string& sessionJson) override;
    Status remove() override;
};

#endif
