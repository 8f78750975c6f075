#ifndef APP_CORE_SESSION_SESSION_STORE_H
#define APP_CORE_SESSION_SESSION_STORE_H

#include <string>

// One place that keeps the stored session (the SessionJson text) between runs. StoredSession decides which
// store holds it. Implementations never log the text.
class SessionStore {
public:
    enum class Status {
        Done,
        // load: nothing stored.
        NotFound,
        // The store cannot be used at all on this machine or in this session (no bus, no keyring service, no
        // key for the file form).
        Unreachable,
        // The store is there but refused, failed or did not answer in time.
        Refused,
    };
    struct Loaded {
        Status status = Status::NotFound;
        std::string text;
    };

    virtual ~SessionStore() = default;
    virtual Loaded load() = 0;
    virtual Status save(const std::string& sessionJson) = 0;
    // Done also when nothing was stored.
    virtual Status remove() = 0;
};

#endif
