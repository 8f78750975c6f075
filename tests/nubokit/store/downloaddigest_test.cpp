// The digest that a download takes as its bytes stream, against sha1sum and md5sum of the bytes that the file
// ends up with: fed in pieces of every size around the hashing thread's slices, marked, rewound and restarted.

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "nubokit/store/downloaddigest.h"
#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

namespace {

const size_t SLICE = 512 * 1024;

// The tool's digest of `bytes`, through a file: random bytes hold NULs.
std::string toolDigest(const char* tool, const std::string& bytes)
{
    testsupport::TempDir dir;
    const testsupport::ShellResult result =
        testsupport::runShell(std::string(tool) + " " + testsupport::shellQuote(dir.writeFile("bytes", bytes)));
    EXPECT_EQ(0, result.exitCode);
    return result.output.substr(0, result.output.find(' '));
}

void feed(nubokit::DownloadDigest& digest, const std::string& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece) {
        digest.append(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
}

TEST(DownloadDigest, EqualsTheToolsForEverySizeAndPiece)
{
    const size_t sizes[] = {0, 1, SLICE - 1, SLICE, SLICE + 1, 3 * SLICE + 7, 40 * SLICE + 3};
    const size_t pieces[] = {1000, 16 * 1024, SLICE + 5, 5 * SLICE};
    unsigned seed = 1;
    for (const size_t size : sizes) {
        const std::string bytes = testsupport::randomBytes(size, seed++);
        const std::string sha1 = toolDigest("sha1sum", bytes);
        const std::string md5 = toolDigest("md5sum", bytes);
        for (const size_t piece : pieces) {
            // One byte at a time only where it stays quick.
            if (piece == 1000 && size > 4 * SLICE) {
                continue;
            }
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            nubokit::DownloadDigest sha1Digest(nubokit::DigestKind::Sha1);
            feed(sha1Digest, bytes, piece);
            EXPECT_EQ(sha1, sha1Digest.hex());
            nubokit::DownloadDigest md5Digest(nubokit::DigestKind::Md5);
            feed(md5Digest, bytes, piece);
            EXPECT_EQ(md5, md5Digest.hex());
        }
    }
}

// Each step changes the bytes that the file holds as a download would; the digest must follow them.
TEST(DownloadDigest, FollowsMarksRewindsAndRestarts)
{
    const std::string a = testsupport::randomBytes(SLICE + 100, 11);
    const std::string b = testsupport::randomBytes(3 * SLICE, 12);
    const std::string c = testsupport::randomBytes(2 * SLICE + 9, 13);
    struct Step {
        enum Kind { Append, Mark, Rewind, Restart, Ask } kind;
        const std::string* bytes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string file;
    };
    const Case cases[] = {
        {"a repeated transfer drops the bytes of its first attempt",
         {{Step::Append, &a}, {Step::Mark, nullptr}, {Step::Append, &b}, {Step::Rewind, nullptr}, {Step::Append, &c}},
         a + c},
        {"a rewind without bytes since the mark",
         {{Step::Append, &a}, {Step::Mark, nullptr}, {Step::Rewind, nullptr}},
         a},
        {"a reply that starts the file afresh",
         {{Step::Append, &a}, {Step::Mark, nullptr}, {Step::Append, &b}, {Step::Restart, nullptr}, {Step::Append, &c}},
         c},
        {"a restart, then a repeat back to the mark before it",
         {{Step::Append, &a},
          {Step::Mark, nullptr},
          {Step::Restart, nullptr},
          {Step::Append, &b},
          {Step::Rewind, nullptr},
          {Step::Append, &c}},
         a + c},
        {"asking midway continues the same message",
         {{Step::Append, &a}, {Step::Ask, nullptr}, {Step::Append, &b}, {Step::Ask, nullptr}, {Step::Append, &c}},
         a + b + c},
        {"nothing fed after a restart is the empty file", {{Step::Append, &b}, {Step::Restart, nullptr}}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        nubokit::DownloadDigest digest(nubokit::DigestKind::Sha1);
        for (const Step& step : test.steps) {
            switch (step.kind) {
            case Step::Append:
                feed(digest, *step.bytes, 64 * 1024 + 1);
                break;
            case Step::Mark:
                digest.mark();
                break;
            case Step::Rewind:
                digest.rewind();
                break;
            case Step::Restart:
                digest.restart();
                break;
            case Step::Ask:
                digest.hex();
                break;
            }
        }
        EXPECT_EQ(toolDigest("sha1sum", test.file), digest.hex());
    }
}

TEST(DownloadDigest, FeedsAHeldFileWholeOrSaysItCouldNot)
{
    testsupport::TempDir dir;
    const std::string bytes = testsupport::randomBytes(2 * SLICE + 17, 21);
    const std::string path = dir.writeFile("held", bytes);
    // Held as a download holds it: open for appending, its position at the end.
    const int held = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(static_cast<off_t>(bytes.size()), ::lseek(held, 0, SEEK_END));

    nubokit::DownloadDigest whole(nubokit::DigestKind::Sha1);
    EXPECT_EQ(static_cast<long long>(bytes.size()), whole.feedFile(held, nullptr));
    const std::string tail = "and the rest";
    whole.append(tail.data(), tail.size());
    EXPECT_EQ(toolDigest("sha1sum", bytes + tail), whole.hex());

    // A folder opens but cannot be read: a read error is never the end of the file.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const int unreadable : {folder, -1}) {
        SCOPED_TRACE(unreadable);
        nubokit::DownloadDigest digest(nubokit::DigestKind::Sha1);
        EXPECT_EQ(-1, digest.feedFile(unreadable, nullptr));
    }
    ::close(folder);

    // A cancel stops the reading.
    nubokit::DownloadDigest cancelled(nubokit::DigestKind::Sha1);
    int asked = 0;
    EXPECT_EQ(static_cast<long long>(SLICE), cancelled.feedFile(held, [&] { return ++asked > 1; }));
    ::close(held);
}

} // namespace
