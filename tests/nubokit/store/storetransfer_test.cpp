// The small shared pieces of the store transfers: partial file names, the names beside a target and the ETag of
// a reply.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/store/storetransfer.h"
#include "support/nubokittest.h"

namespace {

// Pins down, with tables of inputs and results, three functions that work on text alone.
// partialFileName makes a file name from a SHA-1, targetOfBesideName leads from a name beside a
// target back to that target, and etagOf picks the ETag out of a reply's header lines. Each row is
// traced by its name, so a failure tells which one broke.
TEST(StoreTransfer, PartialFileNamesAreDigestsOnly)
{
    const std::string digest = "0123456789abcdef0123456789abcdef01234567";
    struct Case {
        const char* name;
        std::string sha1;
        std::string file;
    };
    // Exactly 40 hex digits are used, in lower case. Other text, even empty, is replaced by its
    // own SHA-1, so "../x" cannot bring a path into the name.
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

TEST(StoreTransfer, NamesBesideATargetNameTheirTarget)
{
    const std::string digest = "0123456789abcdef0123456789abcdef01234567";
    struct Case {
        const char* name;
        std::string besideName;
        std::string target;
    };
    // An empty result means that the name belongs to no target. Only the last suffix comes off:
    // "a.s3.sha1.jv.sha1" gives "a.s3.sha1", itself a possible target. Suffixes match in any
    // letter case, while the target keeps its spelling. A digest needs a dot before it and exactly
    // 40 digits.
    const Case cases[] = {
        {"the side folder", "a.dl", "a"},
        {"the S3 partial file", "a.s3.sha1", "a"},
        {"the jv partial file", "a.jv.sha1", "a"},
        {"a partial file of a SHA-1", "a." + digest + ".sha1", "a"},
        {"a target with dots and spaces", "r (1).tar.gz.dl", "r (1).tar.gz"},
        {"a target named as a side folder", "a.dl.dl", "a.dl"},
        {"a target named as a partial file", "a.s3.sha1.jv.sha1", "a.s3.sha1"},
        {"letters in any case", "A.DL", "A"},
        {"upper-case suffixes", "A.S3.SHA1", "A"},
        {"upper-case digits", "a.0123456789ABCDEF0123456789ABCDEF01234567.Sha1", "a"},
        {"a side folder of no target", ".dl", ""},
        {"a partial file of no target", "." + digest + ".sha1", ""},
        {"the partial file alone", digest + ".sha1", ""},
        {"the S3 partial file alone", "s3.sha1", ""},
        {"a digest one digit short", "a." + digest.substr(1) + ".sha1", ""},
        {"a digest one digit long", "a." + digest + "0.sha1", ""},
        {"no hex", "a.0123456789abcdef0123456789abcdef0123456g.sha1", ""},
        {"no dot before the digest", "a" + digest + ".sha1", ""},
        {"another store's name", "a.qn.sha1", ""},
        {"another suffix", "a.dl.txt", ""},
        {"a plain name", "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.target, nubokit::targetOfBesideName(c.besideName));
    }
}

TEST(StoreTransfer, EtagComesFromTheFirstLineNamedSoInAnyLetterCase)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string etag;
    };
    // The name must start the line, so "X-Amz-ETag" does not count. Quotes come off only when they
    // enclose the whole value: W/"abc" stays as it is.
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
