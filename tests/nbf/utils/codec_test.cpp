/*
 * Checks the Base64, AES, MD5, URL and RC4 helpers against published vectors, and the text cipher
 * and two URL encoders against the openssl and python3 command-line tools, which must be
 * installed. Binary results are compared as hex through hexOf, so a mismatch is readable and NUL
 * bytes count. Apart from the vectors, the tests fix the edge rules: padding, lenient decoding,
 * null or empty input, unsupported modes, and state carried between RC4 calls.
 */
#include "utils/aes.h"
#include "utils/base64.h"
#include "utils/codec.h"
#include "utils/rc4.h"
#include "utils/stringutil.h"

#include "exception/nuboexception.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace nubokit;

namespace {

// The pointer borrows the string's buffer, so the string must outlive its use.
const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    // Digits are taken in pairs and a last odd one is ignored: "abc" gives the single byte 0xAB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string hexOf(const std::string& data)
{
    return toHexString(bytes(data), data.size());
}

TEST(Base64, Rfc4648Vectors)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string plain = c.plain;
        EXPECT_EQ(c.encoded, encode(bytes(plain), plain.size()));
        // None of these encodings contains "+" or "/", so both alphabets must give the same text.
        EXPECT_EQ(c.encoded, encodeUrlSafe(bytes(plain), plain.size()));
        EXPECT_EQ(plain, decode(c.encoded, std::string(c.encoded).size()));
    }
    // The bits of FB FF split into 62, 63 and 60, which are "+", "/" and "8" in the standard
    // alphabet. Only the first two differ in the URL-safe one, where they are "-" and "_".
    const std::string high = "\xFB\xFF";
    EXPECT_EQ("+/8=", encode(bytes(high), 2));
    EXPECT_EQ("-_8=", encodeUrlSafe(bytes(high), 2));
    EXPECT_EQ(high, decode("+/8=", 4));
}

TEST(Base64, LenientDecoding)
{
    // std::string with an explicit length is needed because some of the expected bytes include
    // NUL, where a plain C string would end.
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Characters outside the alphabet are decoded, not refused. In "TW=F" the values are 19, 22,
    // 63 and 5, whose 24 bits form 4D 6F C5, that is "Mo" and C5. Padding may be missing or
    // excessive.
    const Case cases[] = {
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TWE===", "Ma"},
        {"", ""},
        {"AAAA", ""}, // trailing zero bytes are cut
        {"AAAB", std::string("\0\0\x01", 3)},
        {"-_8=", "\xFF\xFF"}, // "-" and "_" are not in the alphabet: both count as 63
        {"TW=F", "Mo\xC5"},   // "=" inside the text counts as 63 too
        {"TWFu\xE4", std::string("Man\xFC", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexOf(c.bytes), hexOf(decode(c.text.data(), c.text.size())));
    }
    EXPECT_EQ("", decode(nullptr, 4));
    // Sizes round up to whole groups: four bytes need two groups of three, hence 8 characters, and
    // five characters count as two groups of four, hence 6 bytes.
    EXPECT_EQ(8u, calcEncodedSize(4));
    EXPECT_EQ(6u, calcDecodedSize(5));
    // The lookup itself reports -1 for a character outside the alphabet. The low six bits of -1
    // are all ones, which is the 63 seen in the lenient cases.
    EXPECT_EQ(-1, decodeByte('-'));
    EXPECT_EQ(62, decodeByte('+'));
}

TEST(Aes, Fips197AndSp80038aVectors)
{
    struct Case {
        const char* name;
        AES_MODE mode;
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"FIPS-197 C.1", AES_MODE_128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"FIPS-197 C.3", AES_MODE_256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"SP 800-38A F.1.5", AES_MODE_256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key = fromHex(c.key);
        std::string plain = fromHex(c.plain);
        // No padding is added at this level: the plain texts are whole 16-byte blocks, so the
        // output has the same size.
        std::string out(plain.size(), '\0');
        ASSERT_TRUE(_aes_crypt(true, reinterpret_cast<unsigned char*>(&key[0]), c.mode, &plain[0], &out[0],
                               static_cast<unsigned>(plain.size())));
        EXPECT_EQ(c.cipher, hexOf(out));
        // aes256_encrypt takes no mode argument, so it can be compared only with the 256-bit
        // cases.
        if (c.mode == AES_MODE_256) {
            std::string again(plain.size(), '\0');
            ASSERT_TRUE(aes256_encrypt(reinterpret_cast<unsigned char*>(&key[0]), &plain[0], &again[0],
                                       static_cast<unsigned>(plain.size())));
            EXPECT_EQ(c.cipher, hexOf(again));
        }
        // In place, and back.
        ASSERT_TRUE(_aes_crypt(false, reinterpret_cast<unsigned char*>(&key[0]), c.mode, &out[0], &out[0],
                               static_cast<unsigned>(out.size())));
        EXPECT_EQ(c.plain, hexOf(out));
    }
}

TEST(Aes, LengthAndPaddingRules)
{
    struct Case {
        unsigned len, padded;
    };
    // The result is the next multiple of 16 strictly above the length, since padding adds at least
    // one byte: 15 gives 16, but 16 gives 32.
    for (const Case& c : {Case{0, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{31, 32}}) {
        EXPECT_EQ(c.padded, get_aes_encrypt_result_len(c.len)) << c.len;
    }
    EXPECT_EQ(16u, _GetRawKeyLen(AES_MODE_128));
    EXPECT_EQ(32u, _GetRawKeyLen(AES_MODE_256));
    // The value 2 is neither of the two supported modes, and a key length of 0 marks that.
    EXPECT_EQ(0u, _GetRawKeyLen(static_cast<AES_MODE>(2)));

    std::string key(32, 'k');
    std::string block(20, 'x');
    // The "?" filling reveals any write: an unsupported mode must leave all twenty bytes, and a
    // valid call must leave the last four.
    std::string out(20, '?');
    EXPECT_FALSE(
        _aes_crypt(true, reinterpret_cast<unsigned char*>(&key[0]), static_cast<AES_MODE>(2), &block[0], &out[0], 20));
    EXPECT_EQ(std::string(20, '?'), out);
    // A last partial block is neither read nor written.
    EXPECT_TRUE(_aes_crypt(true, reinterpret_cast<unsigned char*>(&key[0]), AES_MODE_256, &block[0], &out[0], 20));
    EXPECT_EQ("????", out.substr(16));

    // Sixteen bytes gain a whole block: the encryption of sixteen bytes of value 16.
    std::string sixteen(16, 'a');
    // The caller provides room for the padded length, 32 bytes for 16 of input.
    std::string padded(32, '\0');
    ASSERT_TRUE(
        aes256_ecb_pkcs5padding_encrypt(reinterpret_cast<unsigned char*>(&key[0]), &sixteen[0], &padded[0], 16));
    std::string padBlock(16, '\x10');
    std::string padCipher(16, '\0');
    // Blocks are encrypted independently of each other, so the padding block encrypted alone must
    // equal the second half of the padded result.
    ASSERT_TRUE(aes256_encrypt(reinterpret_cast<unsigned char*>(&key[0]), &padBlock[0], &padCipher[0], 16));
    EXPECT_EQ(hexOf(padCipher), hexOf(padded.substr(16)));
}

// The text cipher, checked against `openssl enc -aes-256-ecb` run on the same text and key.
TEST(TextCipher, MatchesTheOpensslTool)
{
    testsupport::TempDir dir;
    // The first five lengths are 0, 1, 15, 16 and 17 bytes, on both sides of the block edge where
    // padding changes from filling a block to adding one.
    const std::vector<std::string> texts = {"",
                                            "p",
                                            "fifteen bytes!!",
                                            "sixteen bytes!!!",
                                            "seventeen bytes!!",
                                            "\xE5\xAF\x86\xE7\xA0\x81 with UTF-8 and more than two blocks of text"};
    const std::vector<std::string> keys = {"secret", "", "a much longer secret key of the key pair"};
    for (const std::string& key : keys) {
        // The 32 bytes of md5(key) serve as the AES-256 key, whatever the length of the secret,
        // even an empty one. The openssl option -K wants them as 64 hex digits. The temporary that
        // bytes() points into lives until this statement ends.
        const std::string aesKeyHex = toHexString(bytes(md5(key)), 32);
        for (const std::string& text : texts) {
            SCOPED_TRACE(key + " / " + text);
            const std::string path = dir.writeFile("plain", text);
            const auto openssl = testsupport::runShell("openssl enc -aes-256-ecb -K " + aesKeyHex + " -in " +
                                                       testsupport::shellQuote(path) + " | openssl base64 -A");
            ASSERT_EQ(0, openssl.exitCode);
            std::string expected = openssl.output;
            // openssl writes the standard Base64 alphabet while encrypt uses the URL-safe one. The
            // "=" padding is kept in both.
            std::replace(expected.begin(), expected.end(), '+', '-');
            std::replace(expected.begin(), expected.end(), '/', '_');
            EXPECT_EQ(expected, encrypt(text, key));
        }
    }
    const std::string empty = encrypt("", "k");
    // Empty text still yields one padding block: 16 bytes make six Base64 groups, 24 characters,
    // the last group ending in "==". A null text, checked below, gives an empty result instead.
    EXPECT_EQ(24u, empty.size());
    EXPECT_EQ("==", empty.substr(22));
    EXPECT_EQ(empty, encrypt(std::string(), "k"));
    EXPECT_EQ(encrypt("ab", "k"), encrypt(std::string("ab\0cd", 5), "k")); // only the bytes before a NUL
    EXPECT_EQ("", encrypt(static_cast<const char*>(nullptr), "k"));
}

TEST(Codec, GetMd5)
{
    // Empty input gives an empty string, not the MD5 digest of zero bytes.
    EXPECT_EQ("", getMd5(std::string()));
    EXPECT_EQ("", getMd5(nullptr, 3));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", getMd5(std::string("abc")));
    EXPECT_NE(getMd5(std::string("abc")), getMd5(std::string("abc\0", 4))); // every byte counts
}

TEST(Codec, UrlEncode)
{
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"a b&c=d/e", "a%20b%26c=d%2fe"},
        {"~-_!*()", "~-_!*()"},
        {"\xE4", "%e4"},
        {"$',:;@", "$',:;@"},
        {"\"%+.<>[\\]^`{|}\x7F", "%22%25%2b%2e%3c%3e%5b%5c%5d%5e%60%7b%7c%7d%7f"},
        // Beyond the original set: "#" and "?" would end the query value, control bytes split lines.
        {"a#b?c", "a%23b%3fc"},
        {"l1\r\nl2\t\x01", "l1%0d%0al2%09%01"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(c.encoded, urlEncode(c.text));
    }
    // The encoded text is appended to what is already there, and a null input returns false
    // without changing it.
    std::string out = "x=";
    EXPECT_TRUE(urlencode("a b", out));
    EXPECT_EQ("x=a%20b", out);
    EXPECT_FALSE(urlencode(nullptr, out));
    EXPECT_EQ("x=a%20b", out);
}

// Every byte, alone and inside one text, against Python's own RFC 3986 quoting.
TEST(Codec, SegmentAndQueryEncodersAgreeWithPythonOverAllBytes)
{
    // The safe string lists the characters left unescaped besides letters and digits. The two
    // encoders differ only in the comma, which the query encoder keeps.
    struct Encoder {
        const char* safe;
        std::string (*encode)(const std::string&);
    };
    const Encoder encoders[] = {{"-._~", encodePathSegment}, {"-._~,", encodeQueryValue}};
    for (const Encoder& encoder : encoders) {
        SCOPED_TRACE(std::string("safe ") + encoder.safe);
        // Python prints one line per byte value. The newline byte itself is printed as %0A, so it
        // cannot break the line count.
        const testsupport::ShellResult quoted =
            testsupport::runShell(std::string("python3 -c 'import urllib.parse\n"
                                              "for i in range(256): print(urllib.parse.quote(bytes([i]), safe=\"") +
                                  encoder.safe + "\"))'");
        ASSERT_EQ(0, quoted.exitCode);
        std::string all;
        std::string expectedAll;
        size_t lineStart = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const size_t lineEnd = quoted.output.find('\n', lineStart);
            ASSERT_NE(std::string::npos, lineEnd);
            const std::string expected = quoted.output.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            const std::string text(1, static_cast<char>(byte));
            EXPECT_EQ(expected, encoder.encode(text)) << "byte " << byte;
            all += text;
            expectedAll += expected;
        }
        // The joined text starts with a NUL and holds all 256 values, so this shows that no byte
        // ends the input or changes how its neighbours are encoded.
        EXPECT_EQ(expectedAll, encoder.encode(all));
    }
}

TEST(RC4, Rfc6229Keystreams)
{
    struct Case {
        const char* key;
        size_t offset;
        const char* keystream;
    };
    // Keys are hex text in either letter case, so "0102030405" stands for five bytes. The offset
    // is where in the keystream the expected 16 bytes begin.
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
        {"0102030405060708", 16, "8263efdb45c4a18684ef87e6b19e5b09"},
        {"0102030405060708090A0B0C0D0E0F10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
        {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
        {"0102030405f", 0, "b2396305f03dc027ccc3524a0a1118a8"}, // a last odd digit is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " @" + std::to_string(c.offset));
        RC4 rc4(c.key);
        // RC4 combines its keystream with the input by XOR, so zeros turn into the keystream
        // itself. For offset 4096 the call produces 4112 bytes, of which the last 16 are compared.
        std::string zeros(c.offset + 16, '\0');
        rc4.genRC4(&zeros[0], 0, static_cast<int>(zeros.size()), &zeros[0], 0);
        EXPECT_EQ(c.keystream, hexOf(zeros.substr(c.offset)));
    }
}

TEST(RC4, KeystreamCarriesOverCallsAndReverses)
{
    const std::string plain = "ten bytes!";
    std::string once(10, '\0');
    RC4("a1b2c3d4").genRC4(const_cast<char*>(plain.data()), 0, 10, &once[0], 0);

    RC4 split("a1b2c3d4");
    std::string pieces = "..." + plain;
    // The arguments are input, input offset, length, output and output offset. Four bytes and then
    // six go through one object, so the second call continues at keystream byte 4 and the pieces
    // must match the single ten-byte call. The dots before the offset must stay untouched.
    split.genRC4(&pieces[0], 3, 4, &pieces[0], 3);
    split.genRC4(&pieces[0], 7, 6, &pieces[0], 7);
    EXPECT_EQ(hexOf(once), hexOf(pieces.substr(3)));
    EXPECT_EQ("...", pieces.substr(0, 3));

    // Decrypting is the same XOR, but it needs a new object because the keystream must start again
    // from its first byte.
    RC4 back("A1B2C3D4"); // either letter case
    back.genRC4(&once[0], 0, 10, &once[0], 0);
    EXPECT_EQ(plain, once);

    // One hex digit makes no whole byte, so "a" leaves an empty key, just as "" does, and both are
    // refused.
    EXPECT_THROW(RC4("a"), NuboException);
    EXPECT_THROW(RC4(""), NuboException);
}

} // namespace
