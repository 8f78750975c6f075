#include "utils/urlparser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(UrlParser, SchemeAndHost)
{
    struct Case {
        std::string url;
        const char* protocol;
        const char* host;
    };
    const Case cases[] = {
        {"HTTPS://Account.Kwel.Example:8443/api/v3/app/login?x=1", "https", "Account.Kwel.Example"},
        {"url:HTTPS://Account.Kwel.Example/p", "https", "Account.Kwel.Example"},
        {"URL:http://a.b", "http", "a.b"},
        {"  \t http://a.b/c \r\n", "http", "a.b"},
        {"//cdn.example.com/x", "", "cdn.example.com"},
        {"#frag.ment", "", "frag.ment"},
        {"a/b:c", "", ""},
        {"localhost:8080/path", "localhost", ""},
        {"9http://host.example/", "", "host.example"},
        {"svn+ssh.1-x://h.example", "svn+ssh.1-x", "ssh.1"}, // the first dotted run anywhere
        {":no.scheme", "", "no.scheme"},
        {"", "", ""},
        {"   ", "", ""},
        {"http://intranet/file.txt", "http", "file.txt"},
        {"http://10.0.0.1:80/x", "http", "10.0.0.1"},
        {"mailto:someone", "mailto", ""},
        {std::string("\0http://a.b", 11), "http", "a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParser parser(c.url);
        EXPECT_EQ(c.protocol, parser.getProtocol());
        EXPECT_EQ(c.host, parser.getHost());
    }
}

// Plain HTTP is kept only towards this machine, judged by the host that libcurl connects to: user information
// before an "@" is no host, even when it looks like a loopback address with a port.
TEST(SecureServerUrl, PlainHttpOnlyForALoopbackHost)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://cdn.example.com/x", "https://cdn.example.com/x"},
        {"HTTP://127.0.0.1:8080/x", "HTTP://127.0.0.1:8080/x"},
        {"http://cdn.kwel.localhost", "http://cdn.kwel.localhost"},
        {"http://[::1]:80/x", "http://[::1]:80/x"},
        {"https://cdn.example.com", "https://cdn.example.com"},
        {"http://127.0:0088@p", "https://127.0:0088@p"}, // found by the url fuzz target
        {"http://localhost:1@cdn.example.com/x", "https://localhost:1@cdn.example.com/x"},
        {"http://user:secret@127.0.0.1:8080/x", "http://user:secret@127.0.0.1:8080/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, nubokit::secureServerUrl(c.first));
    }
}

} // namespace
