// URL handling: the host finder, the URL split, the request URL builder, the plain-HTTP rule and the three
// escaping helpers, each over arbitrary bytes.

#include "fuzzsupport.h"

#include "http/resethost.h"
#include "http/urlbuilder.h"
#include "utils/codec.h"
#include "utils/stringutil.h"
#include "utils/urlparser.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

bool isUnreserved(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~", c) != nullptr;
}

// The bytes that an escaped text may hold: `kept` plus "%XX" with hex digits of `hexCase` ('A' or 'a').
// Answers the decoded text through `decoded`.
bool escapedOnly(const std::string& text, bool (*kept)(char), char hexCase, std::string& decoded)
{
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size()) {
                return false;
            }
            const char high = text[i + 1];
            const char low = text[i + 2];
            const int h = nubokit::hexDigitValue(high);
            const int l = nubokit::hexDigitValue(low);
            if (h < 0 || l < 0) {
                return false;
            }
            for (char digit : {high, low}) {
                if (std::isalpha(static_cast<unsigned char>(digit)) &&
                    (hexCase == 'A') != (std::isupper(static_cast<unsigned char>(digit)) != 0)) {
                    return false;
                }
            }
            decoded.push_back(static_cast<char>(h * 16 + l));
            i += 2;
        } else if (kept(text[i])) {
            decoded.push_back(text[i]);
        } else {
            return false;
        }
    }
    return true;
}

bool isSubstring(const std::string& part, const std::string& whole)
{
    return whole.find(part) != std::string::npos;
}

class TargetUrl : public ResetHost {
public:
    explicit TargetUrl(const std::string& url) { setUrl(url); }
};

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The host that libcurl takes from `url`, or false when it does not parse it.
bool curlHost(const std::string& url, std::string& host)
{
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) {
        return false;
    }
    host = part;
    curl_free(part);
    return true;
}

void checkEscaping(const std::string& text)
{
    std::string decoded;

    const std::string segment = nubokit::encodePathSegment(text);
    FUZZ_CHECK(escapedOnly(segment, isUnreserved, 'A', decoded));
    FUZZ_CHECK(decoded == text);

    const std::string queryValue = nubokit::encodeQueryValue(text);
    FUZZ_CHECK(escapedOnly(
        queryValue, [](char c) { return isUnreserved(c) || c == ','; }, 'A', decoded));
    FUZZ_CHECK(decoded == text);

    // urlEncode keeps more bytes for the sake of values sent before, but never "#", "?", "%", a blank or a
    // control byte, and always decodes back.
    const std::string form = nubokit::urlEncode(text);
    FUZZ_CHECK(escapedOnly(
        form, [](char c) { return c > 0x20 && c < 0x7F && std::strchr("#?%", c) == nullptr; }, 'a', decoded));
    FUZZ_CHECK(decoded == text);
}

void checkHost(const std::string& url, const std::string& replacement)
{
    const std::string host = ResetHost::getHostFromUrl(url);
    FUZZ_CHECK(isSubstring(host, url));
    if (!host.empty()) {
        // ((\w|-)+\.)+\w+
        FUZZ_CHECK(host.find('.') != std::string::npos);
        FUZZ_CHECK(host.front() != '.' && host.back() != '.' && host.back() != '-');
        FUZZ_CHECK(host.find("..") == std::string::npos);
        for (char c : host) {
            FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.');
        }
    }

    TargetUrl target(url);
    target.resetHost(replacement);
    if (host.empty()) {
        FUZZ_CHECK(target.getUrl() == url);
    } else {
        size_t foundBegin = 0;
        size_t foundLength = 0;
        FUZZ_CHECK(nubokit::findHostInUrl(url, foundBegin, foundLength));
        FUZZ_CHECK(url.compare(foundBegin, foundLength, host) == 0);
        FUZZ_CHECK(target.getUrl() == url.substr(0, foundBegin) + replacement + url.substr(foundBegin + foundLength));
    }

    UrlParser parser(url);
    FUZZ_CHECK(parser.getHost() == host);
    for (char c : parser.getProtocol()) {
        FUZZ_CHECK(!std::isupper(static_cast<unsigned char>(c)));
    }
}

// Plain HTTP only towards this machine: whatever libcurl would take as the host of an address that stays
// "http://" must be a loopback host.
void checkPlainHttpRule(const std::string& address)
{
    if (address.find('\0') != std::string::npos) {
        return; // a C string could not carry it to libcurl
    }
    const std::string secured = nubokit::secureServerUrl(address);
    FUZZ_CHECK(secured == address || secured == "https://" + address.substr(7));
    std::string host;
    if (secured.size() >= 7 && strncasecmp(secured.c_str(), "http://", 7) == 0 && curlHost(secured, host)) {
        for (char& c : host) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        FUZZ_CHECK(nubokit::isLoopbackHost(host));
    }
}

void checkBuilder(const std::string& server, const std::string& path, const std::string& key, const std::string& value)
{
    URLBuilder builder;
    builder.server(server).addPath(path).addParameter(key, value);
    const std::string query = "?" + key + "=" + value;
    const std::string uri = builder.buildUri();
    FUZZ_CHECK(uri.size() >= query.size() + 1 && uri.front() == '/');
    FUZZ_CHECK(uri.compare(uri.size() - query.size(), query.size(), query) == 0);
    const std::string pathPart = uri.substr(0, uri.size() - query.size());
    FUZZ_CHECK(pathPart.find("//") == std::string::npos);
    FUZZ_CHECK(pathPart == "/" || pathPart.back() != '/');
    const std::string serverPart =
        !server.empty() && server.back() == '/' ? server.substr(0, server.size() - 1) : server;
    FUZZ_CHECK(builder.build() == serverPart + uri);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::string first = input.text();
    const std::string second = input.text();
    const std::string third = input.text();
    const std::string rest = input.rest();

    checkEscaping(rest);
    checkHost(rest, first);
    checkPlainHttpRule(rest);
    checkBuilder(first, second, third, rest);
    return 0;
}
