#include "http/easyhandlerpool.h"

#include "thread/nubomutex.h"

#include <curl/curl.h>

namespace {

// Held for the whole of every operation, and only for map and queue work.
NuboMutex s_pool;

} // namespace

EasyHandlerPool& EasyHandlerPool::instance()
{
    // Left alive at exit on purpose: its handles may hold TLS state that must not be freed after
    // OpenSSL's own clean-up has run. HttpConfig::unInit empties it in time.
    static EasyHandlerPool* const pool = new EasyHandlerPool;
    return *pool;
}

bool EasyHandlerPool::put(const std::string& host, void* handle)
{
    NuboMutexGuard guard(&s_pool);
    if (host.empty() || !handle) {
        return false;
    }
    m_handles[host].push_back(handle);
    return true;
}

void* EasyHandlerPool::get(const std::string& host)
{
    NuboMutexGuard guard(&s_pool);
    if (host.empty()) {
        return nullptr;
    }
    const auto found = m_handles.find(host);
    if (found == m_handles.end() || found->second.empty()) {
        return nullptr;
    }
    void* handle = found->second.front();
    found->second.pop_front();
    return handle;
}

void EasyHandlerPool::clear()
{
    NuboMutexGuard guard(&s_pool);
    for (auto& entry : m_handles) {
        for (void* handle : entry.second) {
            curl_easy_cleanup(handle);
        }
    }
    m_handles.clear();
}
