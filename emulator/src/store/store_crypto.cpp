/*
 * Computes the MAC that signs store requests and applies the stream cipher to jv blocks, both in
 * memory through OpenSSL's EVP and HMAC calls. For RC4 the hex key is decoded first, then the
 * cipher is fetched from a private library context built on first use. Failures surface as
 * std::runtime_error.
 */
#include "store/store_crypto.h"

#include "http/http_message.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include <memory>
#include <stdexcept>

namespace emulator {

namespace {

// A library context of its own with the legacy provider, so that the process's default context is unchanged.
OSSL_LIB_CTX* legacyContext()
{
    // A throwing initialiser leaves the static unset, so the next call tries again; once made, the
    // context is shared by all threads.
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
        // Loading one provider explicitly stops OpenSSL's automatic loading of the default one, so
        // both are named.
        if (!made || !OSSL_PROVIDER_load(made, "legacy") || !OSSL_PROVIDER_load(made, "default"))
            throw std::runtime_error("OpenSSL's legacy provider cannot be loaded");
        return made;
    }();
    return context;
}

std::string hexToBytes(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = hexValue(hex[i]);
        int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("the RC4 key is not hex");
        // For "1f", high is 1 and low is 15, giving byte 31.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace

std::string hmacSha1(const std::string& key, const std::string& message)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length))
        throw std::runtime_error("HMAC-SHA1 failed");
    // The result is 20 raw bytes, not hex; callers encode it themselves.
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string rc4(const std::string& keyHex, const std::string& bytes)
{
    const std::string key = hexToBytes(keyHex);
    if (key.empty())
        throw std::runtime_error("the RC4 key is empty");
    std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(legacyContext(), "RC4", nullptr),
                                                                   &EVP_CIPHER_free);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The order matters: choose the cipher without a key, set the key length, then give the key,
    // which is read at that length.
    if (!cipher || !context || EVP_EncryptInit_ex2(context.get(), cipher.get(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
        EVP_EncryptInit_ex2(context.get(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                            nullptr) != 1)
        throw std::runtime_error("RC4 cannot be set up");
    std::string out(bytes.size(), '\0');
    int written = 0;
    // A stream cipher's output is as long as its input, so there is no padding or final step.
    if (!bytes.empty() &&
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("RC4 failed");
    return out;
}

} // namespace emulator
