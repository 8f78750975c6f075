#include "utils/crc32.h"
#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

using nubokit::toHexString;
using testsupport::randomBytes;

namespace {

const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string md5Hex(const std::string& data)
{
    MD5 md5(bytes(data), data.size());
    return toHexString(md5.digest(), 16);
}

std::string sha1Hex(const std::string& data)
{
    SHA1 sha1;
    sha1.update(bytes(data), data.size());
    return toHexString(sha1.digest(), 20);
}

struct Vector {
    std::string message;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kMd5Vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// FIPS 180-2, appendix A, and the NIST example messages.
const Vector kSha1Vectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(MD5, PublishedVectorsWholeAndInPiecesOfEverySize)
{
    for (const Vector& v : kMd5Vectors) {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(v.digest, md5Hex(v.message));
        for (size_t piece = 1; piece <= 130; ++piece) {
            MD5 md5;
            for (size_t at = 0; at < v.message.size(); at += piece) {
                md5.update(bytes(v.message) + at, std::min(piece, v.message.size() - at));
            }
            ASSERT_EQ(v.digest, toHexString(md5.digest(), 16)) << "pieces of " << piece;
        }
    }
}

TEST(SHA1, PublishedVectorsWholeAndInPiecesOfEverySize)
{
    for (const Vector& v : kSha1Vectors) {
        SCOPED_TRACE(v.message.substr(0, 20));
        EXPECT_EQ(v.digest, sha1Hex(v.message));
        if (v.message.size() > 1000) {
            continue;
        }
        for (size_t piece = 1; piece <= 130; ++piece) {
            SHA1 sha1;
            for (size_t at = 0; at < v.message.size(); at += piece) {
                sha1.update(bytes(v.message) + at, std::min(piece, v.message.size() - at));
            }
            ASSERT_EQ(v.digest, toHexString(sha1.digest(), 20)) << "pieces of " << piece;
        }
    }
    // The million "a" fed in odd-sized, unaligned pieces.
    const std::string million(1000001, 'a');
    SHA1 sha1;
    size_t at = 1;
    for (size_t piece = 1; at < million.size(); piece = piece * 7 % 4093 + 1) {
        const size_t take = std::min(piece, million.size() - at);
        sha1.update(bytes(million) + at, take);
        at += take;
    }
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", toHexString(sha1.digest(), 20));
}

TEST(Digests, AgreeWithTheCoreutilsToolsAroundThePaddingBoundaries)
{
    testsupport::TempDir dir;
    for (size_t length : {55, 56, 63, 64, 65, 119, 120, 128, 4097}) {
        SCOPED_TRACE(length);
        const std::string data = randomBytes(length, static_cast<unsigned>(length));
        const std::string path = dir.writeFile("data", data);
        const auto sha1sum = testsupport::runShell("sha1sum " + testsupport::shellQuote(path));
        const auto md5sum = testsupport::runShell("md5sum " + testsupport::shellQuote(path));
        ASSERT_EQ(0, sha1sum.exitCode);
        ASSERT_EQ(0, md5sum.exitCode);
        EXPECT_EQ(sha1sum.output.substr(0, 40), sha1Hex(data));
        EXPECT_EQ(md5sum.output.substr(0, 32), md5Hex(data));
    }
}

TEST(MD5, DigestDoesNotEndTheComputation)
{
    const std::string data = randomBytes(70, 7);
    MD5 md5(bytes(data), 60);
    EXPECT_EQ(md5Hex(data.substr(0, 60)), toHexString(md5.digest(), 16));
    EXPECT_EQ(md5Hex(data.substr(0, 60)), toHexString(md5.digest(), 16));
    md5.update(bytes(data) + 60, 10);
    EXPECT_EQ(md5Hex(data), toHexString(md5.digest(), 16));

    md5.reset();
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", toHexString(md5.digest(), 16));
    MD5 empty(bytes(data), 0);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", toHexString(empty.digest(), 16));
    EXPECT_EQ(16, md5.digestSize());

    MD5 copy(md5);
    copy.update(bytes(data), 3);
    EXPECT_EQ(md5Hex(data.substr(0, 3)), toHexString(copy.digest(), 16));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", toHexString(md5.digest(), 16));
}

TEST(SHA1, ACopyGoesOnAloneAndAResetStartsAfresh)
{
    const std::string data = randomBytes(130, 8);
    SHA1 sha1;
    sha1.update(bytes(data), 70);
    SHA1 copy(sha1);
    copy.update(bytes(data) + 70, 60);
    EXPECT_EQ(sha1Hex(data), toHexString(copy.digest(), 20));
    EXPECT_EQ(sha1Hex(data.substr(0, 70)), toHexString(sha1.digest(), 20));

    SHA1 assigned;
    assigned = copy;
    sha1.reset();
    sha1.update(bytes(data), 3);
    EXPECT_EQ(sha1Hex(data.substr(0, 3)), toHexString(sha1.digest(), 20));
    EXPECT_EQ(sha1Hex(data), toHexString(assigned.digest(), 20));
}

TEST(Crc32, CheckValueEdgesAndTheGzipToolOnRandomBlocks)
{
    EXPECT_EQ(0xCBF43926u, static_cast<unsigned>(Crc32::computeCRC32(bytes("123456789"), 9)));
    EXPECT_EQ(-1, Crc32::computeCRC32(nullptr, 0));
    EXPECT_EQ(-1, Crc32::computeCRC32(nullptr, -5));
    const unsigned char zero = 0;
    EXPECT_EQ(0xD202EF8Du, static_cast<unsigned>(Crc32::computeCRC32(&zero, 1)));

    // gzip writes the CRC-32 of the content, computed by its own code, into its trailer.
    testsupport::TempDir dir;
    for (size_t length : {1, 4095, 65536, 4194304 + 3}) {
        SCOPED_TRACE(length);
        const std::string data = randomBytes(length, static_cast<unsigned>(length) + 11);
        const std::string path = dir.writeFile("block", data);
        const auto gzip = testsupport::runShell("gzip -1 -c " + testsupport::shellQuote(path));
        ASSERT_EQ(0, gzip.exitCode);
        ASSERT_GE(gzip.output.size(), 8u);
        const unsigned char* trailer = bytes(gzip.output) + gzip.output.size() - 8;
        const unsigned expected =
            trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<unsigned>(trailer[3]) << 24;
        EXPECT_EQ(expected, static_cast<unsigned>(Crc32::computeCRC32(bytes(data), static_cast<long long>(length))));
    }
}

} // namespace
