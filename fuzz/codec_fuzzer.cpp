// Base64, RC4 and the account server's text cipher: what is encoded decodes back, and decoding survives any
// input. The text cipher is undone with OpenSSL and Qt's Base64, independently of our code.

#include "fuzzsupport.h"

#include "exception/nuboexception.h"
#include "utils/base64.h"
#include "utils/codec.h"
#include "utils/rc4.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

void checkBase64(const std::string& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::string encoded = nubokit::encode(bytes, data.size());
    FUZZ_CHECK(encoded == QByteArray(data.data(), static_cast<int>(data.size())).toBase64().toStdString());
    // Decoding drops the zero bytes at the end of what it gives.
    std::string expected = data;
    // The bytes 61 00 62 00 00 become 61 00 62, and data of zeros only becomes empty.
    while (!expected.empty() && expected.back() == '\0') {
        expected.pop_back();
    }
    FUZZ_CHECK(nubokit::decode(encoded.data(), encoded.size()) == expected);
    // Qt keeps the "=" padding unless told to omit it, so the URL-safe form must be padded too.
    FUZZ_CHECK(
        nubokit::encodeUrlSafe(bytes, data.size()) ==
        QByteArray(data.data(), static_cast<int>(data.size())).toBase64(QByteArray::Base64UrlEncoding).toStdString());

    // Any text at all.
    const std::string decoded = nubokit::decode(data.data(), data.size());
    FUZZ_CHECK(decoded.size() <= nubokit::calcDecodedSize(data.size()));
}

// The cipher written down once more, for keys of hex digits only.
std::vector<unsigned char> referenceRc4(const std::string& hexKey, const std::string& data)
{
    std::vector<unsigned char> key;
    // Two digits make one byte and an odd last digit is dropped: "0aff1" gives 10 and 255. The key
    // needs at least two digits, or the modulo below would divide by zero.
    for (size_t k = 0; k + 1 < hexKey.size(); k += 2) {
        key.push_back(static_cast<unsigned char>(std::stoi(hexKey.substr(k, 2), nullptr, 16)));
    }
    unsigned char s[256];
    for (int p = 0; p < 256; ++p) {
        s[p] = static_cast<unsigned char>(p);
    }
    for (int p = 0, j = 0; p < 256; ++p) {
        j = (j + s[p] + key[p % key.size()]) & 0xFF;
        std::swap(s[p], s[j]);
    }
    std::vector<unsigned char> out;
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out.push_back(static_cast<unsigned char>(data[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

void checkRc4(const std::string& key, const std::string& data)
{
    std::unique_ptr<RC4> encoder;
    try {
        encoder.reset(new RC4(key));
    } catch (const NuboException&) {
        // With the check after the handler this works both ways: a key is refused exactly when it
        // has fewer than two characters.
        FUZZ_CHECK(key.size() < 2);
        return;
    }
    FUZZ_CHECK(key.size() >= 2);
    std::string enciphered(data.size(), '\0');
    std::string copy = data;
    encoder->genRC4(&copy[0], 0, static_cast<int>(copy.size()), &enciphered[0], 0);
    FUZZ_CHECK(copy == data);

    // In place, from another object of the same key.
    RC4 decoder(key);
    // RC4 deciphers by the same XOR, provided the key stream starts from its beginning, hence the
    // new object.
    decoder.genRC4(&enciphered[0], 0, static_cast<int>(enciphered.size()), &enciphered[0], 0);
    FUZZ_CHECK(enciphered == data);

    // The reference reads hex digits only, as std::stoi throws on a pair such as "zz"; other keys
    // have just the round trip.
    if (std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        std::string again(data.size(), '\0');
        RC4(key).genRC4(&copy[0], 0, static_cast<int>(copy.size()), &again[0], 0);
        const std::vector<unsigned char> expected = referenceRc4(key, data);
        // One byte comes out per byte of data, so both ranges are equally long. The cast matters
        // where char is signed: 0xF0 would compare as -16 with 240.
        FUZZ_CHECK(std::equal(expected.begin(), expected.end(), again.begin(),
                              [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
    }
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

void checkTextCipher(const std::string& data, const std::string& key)
{
    const std::string enciphered = nubokit::encrypt(data, key);
    const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(enciphered), QByteArray::Base64UrlEncoding);
    // Padding adds 1 to 16 bytes, so even an empty text gives a whole block.
    FUZZ_CHECK(raw.size() % 16 == 0 && !raw.isEmpty());

    // The key, like the text, counts up to its first zero byte.
    const QByteArray aesKey =
        QCryptographicHash::hash(QByteArray::fromStdString(key.substr(0, key.find('\0'))), QCryptographicHash::Md5)
            .toHex();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    // OpenSSL may write up to a block more than it is given, hence the 16 spare bytes.
    std::string plain(static_cast<size_t>(raw.size()) + 16, '\0');
    int first = 0;
    int last = 0;
    // The MD5 digest is 16 bytes; its 32 hex characters are used as they are for the 32-byte key
    // of AES-256. ECB takes no IV.
    FUZZ_CHECK(context &&
               EVP_DecryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr,
                                  reinterpret_cast<const unsigned char*>(aesKey.constData()), nullptr) == 1);
    FUZZ_CHECK(EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&plain[0]), &first,
                                 reinterpret_cast<const unsigned char*>(raw.constData()), raw.size()) == 1);
    // The last block is held back until here, where its padding is checked and removed. For a text
    // of 20 bytes, raw has 32, first is 16 and last is 4.
    FUZZ_CHECK(EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(&plain[first]), &last) == 1);
    plain.resize(static_cast<size_t>(first + last));
    // The cipher takes its text up to the first zero byte.
    FUZZ_CHECK(plain == data.substr(0, data.find('\0')));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::string key = input.text();
    // Must come after the key: for the bytes 02 61 62 63 the key is "ab" and the rest "c". An
    // empty input gives two empty texts, and RC4 must then refuse the key.
    const std::string rest = input.rest();
    checkBase64(rest);
    checkRc4(key, rest);
    checkTextCipher(rest, key);
    return 0;
}
