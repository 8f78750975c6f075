/*
 * Wraps OpenSSL EVP for digests, AES and random bytes, and adds hand-written hex and Base64
 * codecs. Binary data travels in std::string, so lengths come from size() and zero bytes are kept.
 * One-shot digests go through a shared helper, while StreamDigests keeps two contexts open for
 * data that comes in pieces. Both AES modes run through runCipher, whose callers must supply a key
 * and IV of the right length. Failures of OpenSSL's set-up, digests or random source throw,
 * whereas undecodable input gives nullopt.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace emulator {

namespace {

// Lets unique_ptr free the context on every way out of runCipher, early returns and exceptions
// included.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::string digest(const EVP_MD* type, const std::string& bytes)
{
    // Sized for the largest digest EVP has; `length` then tells how many bytes this one really
    // wrote, 16 for MD5 and 20 for SHA-1.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1)
        throw std::runtime_error("digest failed");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string digestHex(const EVP_MD* type, const std::string& bytes)
{
    return toHex(digest(type, bytes));
}

// Runs one EVP cipher over the whole input; nullopt when the final block does not unpad.
std::optional<std::string> runCipher(const EVP_CIPHER* type, bool encrypt, const std::string& key,
                                     const std::string& iv, const std::string& input)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        throw std::runtime_error("cipher context");
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // An empty IV becomes a null pointer, which suits ECB, as that mode takes none.
    const auto* ivBytes = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
    // EVP reads as many key and IV bytes as the cipher needs and cannot see the strings' sizes, so
    // a short key must be stopped before this call.
    if (EVP_CipherInit_ex(context.get(), type, nullptr, keyBytes, ivBytes, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("cipher init");
    // Padding makes the output longer than the input: 16 bytes encrypt to 32, because a full block
    // of padding is added. The spare block leaves room for that.
    std::string output(input.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    int written = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return std::nullopt;
    // The last block goes directly behind what the update wrote, hence the offset.
    if (EVP_CipherFinal_ex(context.get(), out + written, &tail) != 1)
        return std::nullopt;
    output.resize(static_cast<size_t>(written + tail));
    return output;
}

// Turns each 3 bytes into 4 characters of 6 bits. The caller's alphabet must have 64 characters;
// the padding is "=" whichever alphabet is used.
std::string encodeWith(const std::string& bytes, const char* alphabet)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, which would wrap around for inputs shorter
    // than 2 bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The cast to unsigned char keeps bytes above 0x7F from becoming negative and indexing
        // outside the alphabet.
        unsigned b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]),
                 b2 = static_cast<unsigned char>(bytes[i + 2]);
        // With "Man" (77, 97, 110) the four indexes are 19, 22, 5 and 46, which give "TWFu".
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += alphabet[b2 & 63];
    }
    // One byte left fills two characters, the second with four zero bits at its end: "M" gives
    // "TQ==". Two bytes left fill three: "Ma" gives "TWE=".
    if (bytes.size() - i == 1) {
        unsigned b0 = static_cast<unsigned char>(bytes[i]);
        out += alphabet[b0 >> 2];
        out += alphabet[(b0 & 3) << 4];
        out += "==";
    } else if (bytes.size() - i == 2) {
        unsigned b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += alphabet[(b1 & 15) << 2];
        out += '=';
    }
    return out;
}

// Maps both alphabets to the same values, so the decoder needs no mode. "=" yields -1 like any
// foreign character.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

} // namespace

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Iterating as unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7F.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Defined here because the header only forward-declares the context type and does not include
// OpenSSL.
void StreamDigests::ContextDeleter::operator()(EVP_MD_CTX* context) const
{
    EVP_MD_CTX_free(context);
}

StreamDigests::StreamDigests() : sha1_(EVP_MD_CTX_new()), md5_(EVP_MD_CTX_new())
{
    // The null checks come first so that no init call gets a null context. If this throws, the
    // members already built free their contexts.
    if (!sha1_ || !md5_ || EVP_DigestInit_ex(sha1_.get(), EVP_sha1(), nullptr) != 1 ||
        EVP_DigestInit_ex(md5_.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("digest init");
}

StreamDigests::~StreamDigests() = default;

// Feeds the same bytes to both contexts, so one pass over a file is enough for the two digests.
void StreamDigests::add(const char* data, size_t size)
{
    if (EVP_DigestUpdate(sha1_.get(), data, size) != 1 || EVP_DigestUpdate(md5_.get(), data, size) != 1)
        throw std::runtime_error("digest update");
}

namespace {

// Finalising ends the context: it takes no more data and cannot be finalised again without a new
// init. SHA-1 and MD5 have separate contexts, so their results may be fetched in either order.
std::string finalHex(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        throw std::runtime_error("digest final");
    return toHex(std::string(reinterpret_cast<const char*>(digest), length));
}

} // namespace

std::string StreamDigests::sha1Hex()
{
    return finalHex(sha1_.get());
}

std::string StreamDigests::md5Hex()
{
    return finalHex(md5_.get());
}

std::string md5Hex(const std::string& bytes)
{
    return digestHex(EVP_md5(), bytes);
}
std::string sha1Hex(const std::string& bytes)
{
    return digestHex(EVP_sha1(), bytes);
}
std::string sha1Raw(const std::string& bytes)
{
    return digest(EVP_sha1(), bytes);
}

std::string base64Encode(const std::string& bytes)
{
    return encodeWith(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

std::string base64UrlEncode(const std::string& bytes)
{
    return encodeWith(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

std::optional<std::string> base64Decode(const std::string& text)
{
    size_t end = text.size();
    // Drops any number of trailing "=" without checking that the count fits. A "=" further in
    // fails as an unknown character.
    while (end > 0 && text[end - 1] == '=')
        --end;
    // A single character left over carries 6 bits, too few for a byte, so no encoder produces that
    // length.
    if (end % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(end / 4 * 3 + 2);
    unsigned accumulator = 0;
    int bits = 0;
    for (size_t i = 0; i < end; ++i) {
        int value = base64Value(text[i]);
        if (value < 0)
            return std::nullopt;
        // Old bits shift out at the top of the unsigned accumulator; only the lowest `bits` bits
        // still matter.
        accumulator = (accumulator << 6) | static_cast<unsigned>(value);
        bits += 6;
        // For "TWFu", 19 and 22 make 12 bits; the upper 8 are 77, "M", and 4 bits wait for the
        // next character. Bits left at the end are dropped unchecked, so "TR==" also decodes to
        // "M".
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    return out;
}

std::string randomBytes(size_t count)
{
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("random bytes");
    return out;
}

std::string randomHex(size_t byteCount)
{
    return toHex(randomBytes(byteCount));
}

// The 32 hex characters are used directly as the 32-byte AES-256 key and are not decoded to 16
// bytes. A 5-byte text is padded to 16 bytes and comes out as 24 characters.
std::string textEncipher(const std::string& plain, const std::string& secret)
{
    auto cipher = runCipher(EVP_aes_256_ecb(), true, md5Hex(secret), {}, plain);
    return base64UrlEncode(*cipher);
}

std::optional<std::string> textDecipher(const std::string& cipherText, const std::string& secret)
{
    auto bytes = base64Decode(cipherText);
    // Padding makes even an empty text one full block, so valid input is a non-zero multiple of 16
    // bytes.
    if (!bytes || bytes->empty() || bytes->size() % 16 != 0)
        return std::nullopt;
    return runCipher(EVP_aes_256_ecb(), false, md5Hex(secret), {}, *bytes);
}

std::string aes256CbcEncrypt(const std::string& plain, const std::string& key, const std::string& iv)
{
    // Checked here because EVP would read 32 and 16 bytes whatever the strings hold.
    if (key.size() != 32 || iv.size() != 16)
        throw std::invalid_argument("AES-256-CBC needs a 32-byte key and a 16-byte IV");
    return *runCipher(EVP_aes_256_cbc(), true, key, iv, plain);
}

bool constantTimeEquals(const std::string& a, const std::string& b)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace emulator
