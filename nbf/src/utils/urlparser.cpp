#include "utils/urlparser.h"

#include "utils/stringutil.h"

#include <algorithm>
#include <cctype>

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

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLabelChar(char c)
{
    return isWordChar(c) || c == '-';
}

} // namespace

namespace nubokit {

// The leftmost match with the regex engine's greedy choices, found by hand in linear time: std::regex
// recurses per character and overflows the stack on long URLs.
bool findHostInUrl(const std::string& text, size_t& begin, size_t& length)
{
    const size_t n = text.size();
    size_t start = 0;
    while (start < n) {
        if (!isLabelChar(text[start])) {
            ++start;
            continue;
        }
        // Greedy labels: each run of label characters followed by a dot.
        size_t position = start;
        size_t lastGroupEnd = std::string::npos; // just after the dot of the last label taken
        size_t firstRunEnd = std::string::npos;
        for (;;) {
            size_t runEnd = position;
            while (runEnd < n && isLabelChar(text[runEnd])) {
                ++runEnd;
            }
            if (firstRunEnd == std::string::npos) {
                firstRunEnd = runEnd;
            }
            if (runEnd == position || runEnd >= n || text[runEnd] != '.') {
                break;
            }
            position = runEnd + 1;
            lastGroupEnd = position;
        }
        if (lastGroupEnd != std::string::npos) {
            // The final label must start right after some label's dot; with fewer labels taken it starts
            // at the beginning of a later label, so walk back over the label boundaries.
            size_t groupEnd = lastGroupEnd;
            while (groupEnd > start) {
                if (groupEnd < n && isWordChar(text[groupEnd])) {
                    size_t end = groupEnd;
                    while (end < n && isWordChar(text[end])) {
                        ++end;
                    }
                    begin = start;
                    length = end - start;
                    return true;
                }
                // The previous label's dot: the boundary before it is the end of the group before.
                size_t previous = groupEnd - 1; // the dot
                while (previous > start && text[previous - 1] != '.') {
                    --previous;
                }
                if (previous == start) {
                    break;
                }
                groupEnd = previous;
            }
        }
        // No match can start anywhere inside this first run: each such start meets the same character
        // after the run and the same labels after it.
        start = firstRunEnd + 1;
    }
    return false;
}

std::string getHostFromUrl(const std::string& url)
{
    size_t begin = 0;
    size_t length = 0;
    return findHostInUrl(url, begin, length) ? url.substr(begin, length) : std::string();
}

bool isLoopbackHost(const std::string& host)
{
    const std::string localhostSuffix = ".localhost";
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    if (host.size() > localhostSuffix.size() &&
        host.compare(host.size() - localhostSuffix.size(), localhostSuffix.size(), localhostSuffix) == 0) {
        return true;
    }
    return host.compare(0, 4, "127.") == 0 && std::all_of(host.begin(), host.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c));
           });
}

std::string secureServerUrl(const std::string& address)
{
    const std::string plain = "http://";
    if (!isEqualsIgnoreCase(address, 0, plain)) {
        return address;
    }
    const size_t hostBegin = plain.size();
    size_t hostEnd = address.find_first_of("/?#", hostBegin);
    if (hostEnd == std::string::npos) {
        hostEnd = address.size();
    }
    std::string host = subStrlowerCase(address, hostBegin, hostEnd - hostBegin);
    // User information ("127.0.0.1:1@example.com") names no host: the host follows the last "@".
    const size_t at = host.rfind('@');
    if (at != std::string::npos) {
        host.erase(0, at + 1);
    }
    const size_t portColon = host.rfind(':');
    if (portColon != std::string::npos && host.find(']', portColon) == std::string::npos) {
        host.erase(portColon);
    }
    if (isLoopbackHost(host)) {
        return address;
    }
    return "https://" + address.substr(hostBegin);
}

} // namespace nubokit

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
    m_host = nubokit::getHostFromUrl(url);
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
