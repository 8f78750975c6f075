#pragma once
// The emulator's own digests, codecs and ciphers, on OpenSSL EVP. They are written independently of the
// client's SDK so that a fault there is caught here rather than mirrored.

#include <memory>
#include <optional>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace emulator {

std::string md5Hex(const std::string& bytes);
std::string sha1Hex(const std::string& bytes);
// The 20 bytes themselves.
std::string sha1Raw(const std::string& bytes);
std::string toHex(const std::string& bytes);

// SHA-1 and MD5 at once of bytes that come in pieces, for files too large to hold whole.
class StreamDigests {
public:
    StreamDigests();
    ~StreamDigests();
    void add(const char* data, size_t size);
    // Hex of both; call once, after the last piece.
    std::string sha1Hex();
    std::string md5Hex();

private:
    struct ContextDeleter {
        void operator()(EVP_MD_CTX* context) const;
    };
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> sha1_;
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> md5_;
};

// Base64 with "=" padding; the URL-safe form uses "-" and "_".
std::string base64Encode(const std::string& bytes);
std::string base64UrlEncode(const std::string& bytes);
// Accepts both alphabets and missing padding; nullopt for any other character.
std::optional<std::string> base64Decode(const std::string& text);

std::string randomBytes(size_t count);
std::string randomHex(size_t byteCount);

// The account server's text cipher: AES-256-ECB with PKCS#7 padding, keyed by the 32 ASCII characters of
// the lower-case MD5 hex of the secret, carried as URL-safe Base64.
std::string textEncipher(const std::string& plain, const std::string& secret);
std::optional<std::string> textDecipher(const std::string& cipherText, const std::string& secret);

// AES-256-CBC with PKCS#7 padding.
std::string aes256CbcEncrypt(const std::string& plain, const std::string& key, const std::string& iv);

// Byte comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(const std::string& a, const std::string& b);

} // namespace emulator
