/*
 * Checks the conversions between names and enum values and the gzip functions that work on
 * caller-supplied buffers. The helpers deflate and inflate wrap those functions: they allocate the
 * buffer, pass its capacity in the size argument and trim the result to the length that comes back
 * in it. Streams are tested in both directions against the gzip tool as well as against each
 * other, so an error shared by both functions would still show.
 */
#include "dzelhelper.h"

#include "dzeltest.h"
#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dzelsdk::DzelHelper;
using testsupport::shellQuote;

namespace {

const size_t UPLOAD_CAPACITY = 65535;

TEST(DzelHelper, TypeAndModeNames)
{
    EXPECT_EQ(dzelsdk::DCEVENTTYPE_GENERAL, DzelHelper::strEventType2Enum("general"));
    EXPECT_EQ(dzelsdk::DCEVENTTYPE_COUNT, DzelHelper::strEventType2Enum("count"));
    // Names match exactly: a capital letter or a trailing space is enough to give NONE.
    for (const char* other : {"General", "flow", "", "count "}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(dzelsdk::DCEVENTTYPE_NONE, DzelHelper::strEventType2Enum(other));
    }
    EXPECT_EQ("count", DzelHelper::enumEventType2Str(dzelsdk::DCEVENTTYPE_COUNT));
    EXPECT_EQ("general", DzelHelper::enumEventType2Str(dzelsdk::DCEVENTTYPE_GENERAL));
    // NONE has no name of its own, so the way back is lossy: NONE becomes "general", which reads
    // as GENERAL.
    EXPECT_EQ("general", DzelHelper::enumEventType2Str(dzelsdk::DCEVENTTYPE_NONE));

    EXPECT_EQ(dzelsdk::DCENCODE_D1S1E1, DzelHelper::strEncodeMode2Enum("D1S1E1"));
    EXPECT_EQ(dzelsdk::DCENCODE_D1S1E2, DzelHelper::strEncodeMode2Enum("D1S1E2"));
    // An unknown mode gives -1, which callers must check before using the result as a mode.
    EXPECT_EQ(-1, DzelHelper::strEncodeMode2Enum(""));
    EXPECT_EQ("D1S1E2", DzelHelper::enumEncodeMode2Str(dzelsdk::DCENCODE_D1S1E2));
    EXPECT_EQ("", DzelHelper::enumEncodeMode2Str(static_cast<dzelsdk::DcEncodeMode>(2)));
}

// Returns an empty string on failure; ok, when given, receives the result of the call itself.
std::string deflate(const std::string& input, size_t capacity, bool* ok = nullptr)
{
    std::string output(capacity, '\0');
    size_t size = capacity;
    const bool done = DzelHelper::GzipDeflate(input.data(), input.size(), &output[0], size);
    if (ok) {
        *ok = done;
    }
    output.resize(done ? size : 0);
    return output;
}

// On failure out is emptied, so no half-written output reaches the caller.
bool inflate(const std::string& stream, size_t capacity, std::string& out)
{
    out.assign(capacity, '\0');
    size_t size = capacity;
    const bool done = DzelHelper::GzipInflate(stream.data(), stream.size(), &out[0], size);
    out.resize(done ? size : 0);
    return done;
}

TEST(DzelHelper, DeflateMakesAStreamThatGzipReads)
{
    bool ok = false;
    const std::string stream = deflate("abc", UPLOAD_CAPACITY, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(stream.size(), 2u);
    // These two bytes open every gzip stream.
    EXPECT_EQ("\x1f\x8b", stream.substr(0, 2));

    testsupport::TempDir dir;
    const std::string path = dir.writeFile("abc.gz", stream);
    const testsupport::ShellResult gunzip = testsupport::runShell("gzip -dc " + shellQuote(path));
    EXPECT_EQ(0, gunzip.exitCode);
    EXPECT_EQ("abc", gunzip.output);
}

TEST(DzelHelper, DeflateFailures)
{
    bool ok = true;
    deflate(testsupport::randomBytes(1 << 20, 22), UPLOAD_CAPACITY, &ok);
    EXPECT_FALSE(ok) << "1 MiB of random bytes cannot fit into 65,535";

    std::string output(16, 'x');
    size_t size = output.size();
    // A length of zero and a null pointer are both refused before anything is written: the filler
    // and the size of 16 must survive both calls.
    EXPECT_FALSE(DzelHelper::GzipDeflate("abc", 0, &output[0], size));
    EXPECT_FALSE(DzelHelper::GzipDeflate(nullptr, 3, &output[0], size));
    EXPECT_EQ(std::string(16, 'x'), output);
    EXPECT_EQ(16u, size);
}

TEST(DzelHelper, InflateReadsGzipStreams)
{
    // 3,000 bytes that hardly compress, then 5,000 that shrink to almost nothing, so both kinds of
    // data pass through one stream.
    const std::string text = testsupport::randomBytes(3000, 7) + std::string(5000, 'a');
    bool ok = false;
    const std::string ours = deflate(text, 2 * text.size(), &ok);
    ASSERT_TRUE(ok);
    std::string out;
    // The buffer has 100 bytes to spare, so the text matches only if the true length of 8,000 is
    // reported back.
    ASSERT_TRUE(inflate(ours, text.size() + 100, out));
    EXPECT_EQ(text, out);

    // A stream of the gzip tool, which sets a file name in its header.
    testsupport::TempDir dir;
    dir.writeFile("hello.txt", "hello, gzip");
    const testsupport::ShellResult gzip = testsupport::runShell("gzip -c " + shellQuote(dir.file("hello.txt")));
    ASSERT_EQ(0, gzip.exitCode);
    ASSERT_TRUE(inflate(gzip.output, 100, out));
    EXPECT_EQ("hello, gzip", out);

    // A full output ends the stream early and still succeeds, cut at the capacity.
    ASSERT_TRUE(inflate(ours, 1000, out));
    // So success with a completely filled buffer does not prove that the whole text was read.
    EXPECT_EQ(text.substr(0, 1000), out);
}

TEST(DzelHelper, InflateFailsOnCutAndForeignInput)
{
    const std::string text(4000, 'z');
    const std::string stream = deflate(text, UPLOAD_CAPACITY);
    // An empty stream would make size() - 8 below wrap around.
    ASSERT_FALSE(stream.empty());
    struct Case {
        const char* name;
        std::string input;
    };
    // The trailer is gzip's 8 bytes of checksum and length. Without it all the text can still be
    // unpacked, yet the call must fail.
    const Case cases[] = {
        {"cut in the middle", stream.substr(0, stream.size() / 2)},
        {"without its trailer", stream.substr(0, stream.size() - 8)},
        {"empty", std::string()},
        {"not gzip", std::string("plain text, not a stream")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // The 10 spare bytes matter: a full buffer ends the reading early with success and would
        // hide the missing input.
        EXPECT_FALSE(inflate(c.input, text.size() + 10, out));
    }
}

} // namespace
