/*
 * Keeps the transport settings in one object created on first use, and pairs libcurl's global
 * set-up with its clean-up. The static setters and getters fetch that object, lock its mutex and
 * copy a value in or out, so callers hold copies and never references to guarded state. init and
 * unInit touch none of the settings, which therefore outlive a clean-up.
 */
#include "http/httpconfig.h"

#include "http/easyhandlerpool.h"
#include "utils/deployment.h"

#include <curl/curl.h>

HttpConfig& HttpConfig::get()
{
    // Never destroyed: transfers on pool threads read it while the process exits.
    static HttpConfig* const instance = new HttpConfig;
    return *instance;
}

bool HttpConfig::init()
{
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void HttpConfig::unInit()
{
    // A handle still pooled after the global clean-up would outlive the library.
    EasyHandlerPool::instance().clear();
    curl_global_cleanup();
}

void HttpConfig::setUploadLimitSpeedKb(int kb)
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    config.m_uploadLimitKb = kb;
}

int HttpConfig::getUploadLimitSpeedKb()
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    return config.m_uploadLimitKb;
}

void HttpConfig::setDownloadLimitSpeedKb(int kb)
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    config.m_downloadLimitKb = kb;
}

int HttpConfig::getDownloadLimitSpeedKb()
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    return config.m_downloadLimitKb;
}

// All five fields change under one lock, so a transfer that starts meanwhile gets either the old
// proxy or the new one, never a new host with an old password.
void HttpConfig::setNuboExtProxy(std::string host, int port, std::string user, std::string password, ProxyType type)
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    config.m_proxy.type = type;
    config.m_proxy.host = std::move(host);
    config.m_proxy.port = port;
    config.m_proxy.userName = std::move(user);
    config.m_proxy.password = std::move(password);
}

HttpConfig::Proxy HttpConfig::getNuboExtProxy()
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    return config.m_proxy;
}

bool HttpConfig::hasNuboExtProxy()
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    // The type alone decides: an empty host with PROXY_HTTP still counts as a proxy.
    return config.m_proxy.type != PROXY_NONE;
}

void HttpConfig::setCaFile(const std::string& path)
{
    HttpConfig& config = get();
    std::lock_guard<std::mutex> lock(config.m_mutex);
    config.m_caFile = path;
}

std::string HttpConfig::getCaFile()
{
    {
        // The lock ends with this block, so that Deployment::caFile runs without it.
        HttpConfig& config = get();
        std::lock_guard<std::mutex> lock(config.m_mutex);
        if (!config.m_caFile.empty()) {
            return config.m_caFile;
        }
    }
    return Deployment::caFile();
}
