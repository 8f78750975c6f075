/*
 * Checks the SDK's AES, RSA and MD5 classes against published vectors and against the openssl and
 * md5sum programs run in a shell. The AES tests compare ciphertext in both directions with
 * `opensslAes`, which serves as the independent reference. The RSA tests share one key pair made
 * before the first of them runs: the SDK encrypts with the public half and the tool decrypts with
 * the private half. One RSA test also loads a deployment file, which sets the process-wide key
 * that `getPublicKey` then returns.
 */
#include "dzeldeployment.h"
#include "utils/crypt/dzelaes.h"
#include "utils/crypt/dzelmd5.h"
#include "utils/crypt/dzelrsa.h"

#include "dzeltest.h"
#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

using dzelsdk::DzelAES;
using dzelsdk::DzelMD5;
using dzelsdk::DzelRSA;
using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// The tool takes the IV as hex, so 32 digits make the 16 bytes of one AES block.
const std::string ZERO_IV(32, '0');

QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray bytesOf(const std::string& text)
{
    // The explicit size keeps zero bytes inside the text; building from a bare C string would stop
    // at the first one, and ciphertext may well hold some.
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

std::string stringOf(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// The tool's AES-128-CBC under `key` with a zero IV, with or without padding.
std::string opensslAes(const std::string& data, const QByteArray& key, bool decrypt = false, bool pad = true)
{
    // The data goes to the tool through a file, since a shell command line cannot carry arbitrary
    // bytes such as zero.
    testsupport::TempDir dir;
    const std::string input = dir.writeFile("in", data);
    // `-K` expects hex too, so a 16-byte key is passed as 32 digits. Without `-nopad` the tool
    // adds or strips PKCS#7 padding.
    const testsupport::ShellResult result =
        runShell(std::string("openssl enc -aes-128-cbc") + (decrypt ? " -d" : "") + (pad ? "" : " -nopad") + " -K " +
                 key.toHex().toStdString() + " -iv " + ZERO_IV + " -in " + shellQuote(input));
    // An ASSERT cannot stand in a function that returns a value, so a failed run is recorded here
    // and the output, perhaps empty, still goes back to the caller.
    EXPECT_EQ(0, result.exitCode);
    return result.output;
}

TEST(DzelAES, PublishedVectorsAsFirstBlocks)
{
    struct Case {
        const char* name;
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // With a zero IV the first CBC block is the block cipher's own output.
    const Case cases[] = {
        {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"SP 800-38A F.1.1", "2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a",
         "3ad77bb40d7a3660a89ecaf32466ef97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray cipher = DzelAES().encryptData(fromHex(c.plain), fromHex(c.key));
        // PKCS#7 padding adds a whole block to a 16-byte text, so 32 bytes come out; the published
        // value covers the first 16.
        ASSERT_EQ(32, cipher.size());
        EXPECT_EQ(c.cipher, cipher.left(16).toHex());
    }
}

TEST(DzelAES, WholeOutputsMatchOpensslAndComeBack)
{
    const QByteArray key = "0123456789abcdef";
    // The lengths lie around the block boundary: 0, 1 and 15 bytes give 16, 16 and 17 give 32, and
    // 100 gives 112.
    for (int length : {0, 1, 15, 16, 17, 100}) {
        SCOPED_TRACE(length);
        const std::string plain = testsupport::randomBytes(static_cast<size_t>(length), static_cast<unsigned>(length));
        const QByteArray cipher = DzelAES().encryptData(bytesOf(plain), key);
        EXPECT_EQ(16 * (length / 16 + 1), cipher.size());
        EXPECT_EQ(opensslAes(plain, key), stringOf(cipher));
        EXPECT_EQ(plain, stringOf(DzelAES().decryptData(cipher, key)));
    }
    // The reverse direction: the tool encrypts and the SDK decrypts. The text has 17 characters,
    // so it crosses into a second block with 15 bytes of padding.
    EXPECT_EQ("bytes of the tool", stringOf(DzelAES().decryptData(bytesOf(opensslAes("bytes of the tool", key)), key)));
}

TEST(DzelAES, FailuresGiveNothing)
{
    const QByteArray key = "0123456789abcdef";
    // A block whose last byte, 0, is no padding.
    const QByteArray badPadding = bytesOf(opensslAes(std::string(16, '\0'), key, false, false));
    // Confirms that the tool added no padding. With it there would be 32 bytes that decrypt
    // properly, and the next check would test nothing.
    ASSERT_EQ(16, badPadding.size());
    EXPECT_TRUE(DzelAES().decryptData(badPadding, key).isEmpty());
    // 15 bytes are not a whole number of blocks, and an empty input lacks even the one block that
    // padding needs.
    EXPECT_TRUE(DzelAES().decryptData(QByteArray(15, 'x'), key).isEmpty());
    EXPECT_TRUE(DzelAES().decryptData(QByteArray(), key).isEmpty());
    EXPECT_TRUE(DzelAES().encryptData("data", "short key").isEmpty());
    // The ciphertext here is good, so the 9-byte key is the one reason for the empty result.
    EXPECT_TRUE(DzelAES().decryptData(DzelAES().encryptData("data", key), "short key").isEmpty());
    EXPECT_EQ(nullptr, DzelAES().getSecKeyRef("short key"));
}

TEST(DzelAES, RandomKeysUseTheWholeAlphabetAndNothingElse)
{
    const QByteArray first = DzelAES().genRandomKey(16);
    EXPECT_EQ(16, first.size());
    // Two equal keys of 16 characters out of 62 are too unlikely to make this check fail by
    // chance.
    EXPECT_NE(first, DzelAES().genRandomKey(16));
    EXPECT_TRUE(DzelAES().genRandomKey(0).isEmpty());

    QSet<char> seen;
    // 200 keys of 16 characters are 3,200 draws, about 51 for each of the 62 characters, so an
    // even generator practically never leaves one unseen.
    for (int i = 0; i < 200; ++i) {
        for (char c : DzelAES().genRandomKey(16)) {
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
            seen.insert(c);
        }
    }
    EXPECT_EQ(62, seen.size());
}

// A 2048-bit pair from the tool, the public half in the server's armour: its SubjectPublicKeyInfo on one line
// between markers that name an RSA public key, 452 characters in all.
class DzelRSATest : public ::testing::Test {
protected:
    // Runs once for the suite, because making a 2048-bit key takes noticeable time. The tests read
    // the pair and do not change it.
    static void SetUpTestSuite()
    {
        dir = new testsupport::TempDir;
        // The tool's PEM loses its marker lines and line breaks, which leaves the bare base64 on
        // one line for the armour below.
        const testsupport::ShellResult made =
            runShell("cd " + shellQuote(dir->path()) +
                     " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out private.pem 2>/dev/null"
                     " && openssl pkey -in private.pem -pubout | grep -v -- ----- | tr -d '\\n'");
        ASSERT_EQ(0, made.exitCode);
        // The first marker and its newline take 31 characters, the base64 of the 294-byte key 392,
        // and the newline with the last marker 29: 452 together.
        armoured = new QByteArray(QByteArray("-----BEGIN RSA PUBLIC KEY-----\n") + bytesOf(made.output) +
                                  "\n-----END RSA PUBLIC KEY-----");
    }
    static void TearDownTestSuite()
    {
        // If the setup stopped at its ASSERT, this pointer is still null and deleting it does
        // nothing.
        delete armoured;
        delete dir;
    }

    // Undoes the SDK's encryption with the private key that the setup left in `dir`, using PKCS#1
    // v1.5 padding as the SDK must have done.
    static std::string decrypt(const QByteArray& cipher)
    {
        const std::string input = dir->writeFile("cipher", stringOf(cipher));
        const testsupport::ShellResult result =
            runShell("openssl pkeyutl -decrypt -inkey " + shellQuote(dir->file("private.pem")) +
                     " -pkeyopt rsa_padding_mode:pkcs1 -in " + shellQuote(input));
        EXPECT_EQ(0, result.exitCode);
        return result.output;
    }

    static testsupport::TempDir* dir;
    static QByteArray* armoured;
};

testsupport::TempDir* DzelRSATest::dir = nullptr;
QByteArray* DzelRSATest::armoured = nullptr;

TEST_F(DzelRSATest, EncryptsForThePrivateHalf)
{
    ASSERT_EQ(452, armoured->size());
    const QByteArray key = "0123456789abcdef";
    const QByteArray first = DzelRSA().encryptData(key, *armoured);
    const QByteArray second = DzelRSA().encryptData(key, *armoured);
    // An RSA result is as long as the modulus, 2048 bits or 256 bytes, whatever the length of the
    // text.
    EXPECT_EQ(256, first.size());
    // PKCS#1 v1.5 padding holds random bytes, so the same key encrypted twice must differ while
    // both results decrypt alike.
    EXPECT_NE(first, second);
    EXPECT_EQ("0123456789abcdef", decrypt(first));
    EXPECT_EQ("0123456789abcdef", decrypt(second));

    // The padding takes at least 11 of the 256 bytes, which leaves 245 for the text. One byte more
    // gives an empty result, not a second block.
    const QByteArray longest(245, 'm');
    EXPECT_EQ(stringOf(longest), decrypt(DzelRSA().encryptData(longest, *armoured)));
    EXPECT_TRUE(DzelRSA().encryptData(QByteArray(246, 'm'), *armoured).isEmpty());
}

TEST_F(DzelRSATest, TheServerKeyComesFromTheDeployment)
{
    // A JSON string cannot hold a raw line break, so both newlines of the armour are escaped. The
    // replacement works on a copy, because `replace` changes its object in place and other tests
    // share `armoured`.
    const std::string path = dir->writeFile("deployment.json",
                                            "{\"statistics\": {\"publicKey\": \"" +
                                                QByteArray(*armoured).replace('\n', "\\n").toStdString() + "\"}}");
    ASSERT_TRUE(dzelsdk::DzelDeployment::loadFrom(QString::fromStdString(path)));
    EXPECT_EQ(*armoured, DzelRSA().getPublicKey());
    EXPECT_EQ("abc", decrypt(DzelRSA().encryptData("abc", DzelRSA().getPublicKey())));
}

TEST_F(DzelRSATest, AKeyThatDoesNotImportGivesNothingAndAWarning)
{
    QByteArray broken = *armoured;
    // Index 100 lies inside the base64, which starts at 31, and `*` is not in that alphabet.
    broken[100] = '*';
    for (const QByteArray& pem : {broken, QByteArray(), QByteArray("-----BEGIN RSA PUBLIC KEY-----\n-----END")}) {
        // A new capture for each key, so a warning from an earlier one cannot satisfy the check.
        dzeltest::WarningCapture warnings;
        EXPECT_TRUE(DzelRSA().encryptData("abc", pem).isEmpty());
        EXPECT_TRUE(warnings.messages().contains("encrypt RSA error : error public key")) << pem.toStdString();
    }
}

TEST(DzelMD5, Rfc1321VectorsAndUtf8Text)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both overloads must agree: these texts are ASCII, so their UTF-8 bytes are the same as
        // the bytes passed directly.
        EXPECT_EQ(c.digest, DzelMD5().md5(QByteArray(c.text)));
        EXPECT_EQ(c.digest, DzelMD5().md5(QString::fromLatin1(c.text)));
    }

    // Characters outside ASCII show which encoding is hashed; Latin-1 could not even represent the
    // Chinese ones.
    const QString text = QStringLiteral("事件 Ereignis ü");
    // `printf %s` adds no newline, which would change the digest, and `cut` keeps the 32 hex
    // digits without the file name.
    const testsupport::ShellResult tool =
        runShell("printf %s " + shellQuote(text.toStdString()) + " | md5sum | cut -c1-32");
    ASSERT_EQ(0, tool.exitCode);
    EXPECT_EQ(QString::fromStdString(tool.output).trimmed(), DzelMD5().md5(text));
}

} // namespace
