#include "utils/urlparser.h"

#include "http/resethost.h"
#include "utils/stringutil.h"

namespace {

const std::string URL_PREFIX = "url:";

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

UrlParser::UrlParser(const std::string& url)
{
    size_t limit = url.size();
    size_t start = 0;
    while (limit > 0 && isBlank(url[limit - 1])) {
        --limit;
    }
    while (start < limit && isBlank(url[start])) {
        ++start;
    }
    if (nubokit::isEqualsIgnoreCase(url, start, URL_PREFIX)) {
        start += URL_PREFIX.size();
    }
    const bool bareFragment = start < url.size() && url[start] == '#';
    if (!bareFragment) {
        for (size_t i = start; i < limit; ++i) {
            if (url[i] == '/') {
                break;
            }
            if (url[i] == ':') {
                const std::string scheme = nubokit::subStrlowerCase(url, start, i - start);
                if (isValidProtocol(scheme)) {
                    m_protocol = scheme;
                }
                break;
            }
        }
    }
    m_host = ResetHost::getHostFromUrl(url);
}

bool UrlParser::isValidProtocol(const std::string& scheme)
{
    if (scheme.empty() || !isAsciiLetter(scheme[0])) {
        return false;
    }
    for (char c : scheme) {
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}
