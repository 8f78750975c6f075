/*
 * Checks the parts of Request that work before anything is sent: replacing the host in a URL,
 * reading back the server and method names, and refusing line breaks in headers. Each test sets up
 * a request and looks at its getters or exceptions; no connection is made.
 */
#include "exception/nuboexception.h"
#include "http/request.h"

#include <gtest/gtest.h>

namespace {

TEST(ResetHostRewrite, ReplacesTheFirstHostOnly)
{
    struct Case {
        const char* url;
        const char* host;
        const char* result;
    };
    // In the second case the path "a.b" looks like a host too, but the search stops at the first
    // match. In the last one "intranet" has no dot, so no host is found and the URL stays as it
    // was.
    const Case cases[] = {
        {"https://account.kwel.localhost:8443/api/v1/x?y=1", "127.0.0.2", "https://127.0.0.2:8443/api/v1/x?y=1"},
        {"https://127.0.0.2:8443/a.b", "127.0.0.3", "https://127.0.0.3:8443/a.b"},
        {"https://kwel.localhost/", "drive.kwel.localhost", "https://drive.kwel.localhost/"},
        // The host is text, never a replacement format.
        {"https://kwel.localhost/p", "$&$1.x", "https://$&$1.x/p"},
        {"http://intranet/docs", "127.0.0.2", "http://intranet/docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Request request("rewrite");
        request.url(c.url);
        request.resetHost(c.host);
        EXPECT_EQ(c.result, request.getUrl());
    }
}

TEST(Request, ServerAndMethodName)
{
    struct Case {
        const char* url;
        const char* server;
    };
    // The server is the scheme in lower case plus the host as written, without port or path. A URL
    // without a scheme gives an empty text.
    for (const Case& c : {Case{"https://kwel.localhost:8444/api?x=1", "https://kwel.localhost"},
                          Case{"HTTP://Drive.Kwel.localhost/x", "http://Drive.Kwel.localhost"},
                          Case{"kwel.localhost/api", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.url);
        Request request("server");
        EXPECT_EQ(c.server, request.url(c.url).getServer());
    }
    Request request("methods");
    EXPECT_EQ("UNKNOWN", request.getMethodName());
    EXPECT_EQ("GET", request.get().getMethodName());
    EXPECT_EQ("POST", request.post(RequestBody()).getMethodName());
    EXPECT_EQ("PUT", request.put(RequestBody()).getMethodName());
    // The name given here is "DEL", while the verb sent on the wire is DELETE.
    EXPECT_EQ("DEL", request.del().getMethodName());
    EXPECT_EQ(0, request.getNonHttpInfo().retryTimes);
    EXPECT_EQ("methods", request.getNonHttpInfo().name);
}

TEST(Request, HeaderWithALineBreakIsRefused)
{
    Request request("injection");
    // A line break would end the header and let the rest pass as a header of its own, so even a
    // lone one at the end is refused. A tab is allowed.
    for (const char* value : {"a\r\nX-Injected: 1", "a\nb", "a\r"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(request.addHeader("X-Value", value), NuboException);
    }
    EXPECT_THROW(request.addHeader("X-A\r\nX-B", "1"), NuboException);
    EXPECT_NO_THROW(request.addHeader("X-Value", "a\tb c"));
}

} // namespace
