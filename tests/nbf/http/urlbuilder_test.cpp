/*
 * Checks that URLBuilder joins a server, path pieces and query parameters into one string, with
 * and without the server in front. A table of cases fills a fresh builder each and compares both
 * results, while a second test extends a path after it has been built.
 */
#include "http/urlbuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(URLBuilder, BuildAndUri)
{
    struct Case {
        const char* name;
        std::function<void(URLBuilder&)> fill;
        const char* url;
        const char* uri;
    };
    const Case cases[] = {
        {"server slash, double slashes, one parameter",
         [](URLBuilder& b) { b.server("https://kwel.localhost/").addPath("/api//files/").addParameter("a", "1"); },
         "https://kwel.localhost/api/files?a=1", "/api/files?a=1"},
        {"path without a leading slash",
         [](URLBuilder& b) { b.server("https://jv.kwel.localhost").addPath("upload_block_chunk"); },
         "https://jv.kwel.localhost/upload_block_chunk", "/upload_block_chunk"},
        {"nothing but the server", [](URLBuilder& b) { b.server("https://kwel.localhost"); }, "https://kwel.localhost/",
         "/"},
        {"a lone slash", [](URLBuilder& b) { b.server("s").addPath("/"); }, "s/", "/"},
        {"runs of slashes", [](URLBuilder& b) { b.server("s").addPath("a///b//"); }, "s/a/b", "/a/b"},
        {"server with two trailing slashes", [](URLBuilder& b) { b.server("https://h//").addPath("x"); },
         "https://h//x", "/x"},
        {"no server", [](URLBuilder& b) { b.addPath("/v3/").addPath("files"); }, "/v3/files", "/v3/files"},
        {"parameters keep their order and are not encoded",
         [](URLBuilder& b) {
             // Values come out raw, so the & in "x y&z" reads as a separator unless the caller
             // encodes it first.
             b.server("s").addPath("/q").addParameter("b", "x y&z").addParameter("a", "").addParameter("n", 5);
             // The literal "v" must not convert to bool, which would print a truth value instead
             // of the text.
             b.addParameter("l", 7L).addParameter("ll", -8LL).addParameter("f", false).addParameter("c", "v");
         },
         "s/q?b=x y&z&a=&n=5&l=7&ll=-8&f=false&c=v", "/q?b=x y&z&a=&n=5&l=7&ll=-8&f=false&c=v"},
        {"numbers and null in the path",
         [](URLBuilder& b) { b.server("s").addPath("/n/").addPath(-12LL).addPath(static_cast<const char*>(nullptr)); },
         "s/n/-12", "/n/-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        URLBuilder builder;
        c.fill(builder);
        EXPECT_EQ(c.url, builder.build());
        EXPECT_EQ(c.uri, builder.buildUri());
        // Building again shows that neither earlier call changed the builder's state.
        EXPECT_EQ(c.url, builder.build());
    }
}

TEST(URLBuilder, NormalisesAgainAfterAFurtherPath)
{
    URLBuilder builder;
    builder.server("s").addPath("/a//");
    EXPECT_EQ("/a", builder.buildUri());
    // Slashes meeting at the join must merge too, so "/a" followed by "//b/" becomes "/a/b".
    builder.addPath("//b/");
    EXPECT_EQ("/a/b", builder.buildUri());
}

} // namespace
