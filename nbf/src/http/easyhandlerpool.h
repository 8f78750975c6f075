#ifndef NBF_HTTP_EASYHANDLERPOOL_H
#define NBF_HTTP_EASYHANDLERPOOL_H

#include <deque>
#include <map>
#include <string>

// Idle libcurl easy handles by host, oldest first, so that later requests to a host reuse libcurl's open
// connections and its TLS and DNS caches. One process-wide instance; its mutex is held only for map and
// queue work, never during a transfer, and no other lock is taken under it. Any thread.
class EasyHandlerPool {
public:
    static EasyHandlerPool& instance();

    // False, taking nothing, for an empty host or a null handle.
    bool put(const std::string& host, void* handle);
    // The oldest idle handle of the host, removed from the pool; null when there is none.
    void* get(const std::string& host);
    // Cleans up every idle handle.
    void clear();

private:
    EasyHandlerPool() = default;

    std::map<std::string, std::deque<void*>> m_handles;
};

#endif
