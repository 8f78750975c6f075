/*
 * Overwrites just the host run that nubokit::findHostInUrl locates, keeping the text before and
 * after it.
 */
#include "http/resethost.h"

#include "utils/urlparser.h"

void ResetHost::resetHost(const std::string& host)
{
    size_t begin = 0;
    size_t length = 0;
    if (nubokit::findHostInUrl(m_url, begin, length)) {
        m_url.replace(begin, length, host);
    }
}

std::string ResetHost::getHostFromUrl(const std::string& url)
{
    return nubokit::getHostFromUrl(url);
}
