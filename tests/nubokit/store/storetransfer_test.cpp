// The small shared pieces of the store transfers: partial file names and the ETag of a reply.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/store/storetransfer.h"
#include "support/nubokittest.h"

namespace {

TEST(StoreTransfer, PartialFileNamesAreDigestsOnly)
{
    const std::string digest = "0123456789abcdef0123456789abcdef01234567";
    struct Case {
        const char* name;
        std::string sha1;
        std::string file;
    };
    const Case cases[] = {
        {"a SHA-1 keeps its digits", digest, digest + ".sha1"},
        {"upper-case digits are lowered", "0123456789ABCDEF0123456789ABCDEF01234567", digest + ".sha1"},
        {"a path", "../x", nubokittest::toolDigest("sha1sum", "../x") + ".sha1"},
        {"nothing", "", nubokittest::toolDigest("sha1sum", "") + ".sha1"},
        {"one digit short", digest.substr(1), nubokittest::toolDigest("sha1sum", digest.substr(1)) + ".sha1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.file, nubokit::partialFileName(c.sha1));
    }
}

TEST(StoreTransfer, EtagComesFromTheFirstLineNamedSoInAnyLetterCase)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string etag;
    };
    const Case cases[] = {
        {"HTTP/1.1",
         {"HTTP/1.1 200 OK\r\n", "ETag: \"9a0364b9e99bb480dd25e1f0284c8555\"\r\n", "\r\n"},
         "9a0364b9e99bb480dd25e1f0284c8555"},
        {"HTTP/2", {"HTTP/2 200\r\n", "etag: \"abc\"\r\n"}, "abc"},
        {"unquoted", {"ETag: abc-1\r\n"}, "abc-1"},
        {"weak", {"ETag: W/\"abc\"\r\n"}, "W/\"abc\""},
        {"the first of two", {"ETag: \"one\"\r\n", "ETag: \"two\"\r\n"}, "one"},
        {"another header that holds the name", {"X-Amz-ETag: \"no\"\r\n", "Server: ETag\r\n"}, ""},
        {"none", {"HTTP/1.1 200 OK\r\n", "\r\n"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.etag, nubokit::etagOf(c.lines));
    }
}

} // namespace
