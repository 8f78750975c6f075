/*
 * Holds the message-level half of the emulator's HTTP: lookups on a parsed request, edits to a
 * reply, and the small text helpers that both rest on. A request keeps its raw target and header
 * lines; path, query parameters and cookies are worked out afresh on each call, so they follow a
 * change to those fields. Queries are split before they are percent-decoded, so an escaped
 * separator stays part of its value. A reply's body is either a string or a slice of an open file,
 * which is read by position and can be turned into a string on request.
 */
#include "http/http_message.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace emulator {

// The letters count on from 10, so 'c' gives 'c' - 'a' + 10 = 12. The -1 lets percentDecode test
// both digits before it uses either.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Malformed escapes are kept as they stand rather than refused: "%G1" and a trailing "%4" come out
// unchanged. "%2F" becomes 2 * 16 + 15 = 47, the slash.
std::string percentDecode(const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Moves to the second digit; the loop step then passes it. The `continue` also
                // keeps "%2B" a plus, since the decoded byte does not reach the plus test below.
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::string HttpRequest::path() const
{
    return target.substr(0, target.find('?'));
}

std::string HttpRequest::rawQuery() const
{
    size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

const std::string* HttpRequest::header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers)
        if (equalsIgnoreCase(headerName, name))
            return &value;
    return nullptr;
}

std::string HttpRequest::headerOr(const std::string& name, const std::string& fallback) const
{
    const std::string* value = header(name);
    return value ? *value : fallback;
}

// "a=1&&b&a=2" gives a = "1" and b = "": the empty piece is skipped, a key without "=" gets an
// empty value, and emplace leaves the first a in place.
std::map<std::string, std::string> HttpRequest::queryParameters() const
{
    std::map<std::string, std::string> parameters;
    std::string query = rawQuery();
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            std::string key = percentDecode(pair.substr(0, equals), true);
            std::string value =
                equals == std::string::npos ? std::string() : percentDecode(pair.substr(equals + 1), true);
            parameters.emplace(key, value);
        }
        start = end + 1;
    }
    return parameters;
}

std::map<std::string, std::string> HttpRequest::cookies() const
{
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoreCase(name, "Cookie"))
            continue;
        size_t start = 0;
        while (start < value.size()) {
            size_t end = value.find(';', start);
            if (end == std::string::npos)
                end = value.size();
            std::string pair = trim(value.substr(start, end - start));
            size_t equals = pair.find('=');
            // A piece without "=" or with nothing before it is dropped: "a=1; b; =x" gives just a.
            // The split is at the first "=", so a value may itself hold one.
            if (equals != std::string::npos && equals > 0)
                result.emplace(trim(pair.substr(0, equals)), trim(pair.substr(equals + 1)));
            start = end + 1;
        }
    }
    return result;
}

// Replaces the first line of that name in place, keeping its spelling and position, and appends
// when there is none. Lines put into `headers` directly may still repeat a name, as Set-Cookie
// needs.
void HttpResponse::setHeader(const std::string& name, const std::string& value)
{
    for (auto& [headerName, headerValue] : headers) {
        if (equalsIgnoreCase(headerName, name)) {
            headerValue = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

const std::string* HttpResponse::header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers)
        if (equalsIgnoreCase(headerName, name))
            return &value;
    return nullptr;
}

size_t HttpResponse::bodySize() const
{
    return bodyFile ? static_cast<size_t>(bodyFile->length) : body.size();
}

void HttpResponse::loadBodyFile()
{
    if (!bodyFile)
        return;
    // Read first, reset after: if the read throws, the reply still has its file body.
    body = readFileSlice(*bodyFile);
    bodyFile.reset();
}

std::optional<FileSlice> openFileSlice(const std::string& path, long long offset, long long length)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::shared_ptr<const int> descriptor(new int(fd), [](const int* owned) {
        ::close(*owned);
        delete owned;
    });
    return FileSlice{std::move(descriptor), offset, length};
}

std::string readFileSlice(const FileSlice& slice)
{
    std::string bytes(static_cast<size_t>(slice.length), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread takes its own position and leaves the file's alone, so copies of a slice can be
        // read from several threads at once. It may return less than asked, hence the loop.
        const ssize_t count = ::pread(*slice.descriptor, bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(slice.offset + static_cast<long long>(done)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) // a read error, or a file shorter than the slice: never a short body
            throw std::runtime_error(count < 0 ? std::string("cannot read a stored object: ") + std::strerror(errno)
                                               : std::string("a stored object is shorter than it was"));
        done += static_cast<size_t>(count);
    }
    return bytes;
}

std::string reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// Spelled out rather than through strftime, whose day and month names follow the locale.
std::string httpDate(std::time_t when)
{
    char text[64];
    std::tm utc{};
    // Fills a struct of this call's own; the shared one behind gmtime could be overwritten by
    // another thread.
    gmtime_r(&when, &utc);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0 and so indexes `months` directly, while tm_year counts from 1900: 94
    // prints as 1994.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

} // namespace emulator
