/*
 * Enciphers buffers with AES in ECB mode through OpenSSL's EVP interface. The padding entry point
 * builds a padded copy of the input, whose length is then a multiple of 16, and passes it through
 * the AES-256 wrapper to the shared block routine. That routine does no padding itself and handles
 * whole blocks only. The fetched ciphers are shared by all calls, while each call has its own
 * context.
 */
#include "utils/aes.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace nubokit {

namespace {

// Fetched once: an implicit fetch per call costs a provider lookup under a lock.
const EVP_CIPHER* ecbCipher(AES_MODE mode)
{
    // Initialization of function statics is thread-safe, and the first call fetches both ciphers.
    // A failed fetch stays null for the life of the process, which the caller checks.
    static EVP_CIPHER* const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    static EVP_CIPHER* const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return mode == AES_MODE_128 ? aes128 : aes256;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

unsigned int _GetRawKeyLen(AES_MODE mode)
{
    switch (mode) {
    case AES_MODE_128:
        return 16;
    case AES_MODE_256:
        return 32;
    }
    return 0;
}

bool _aes_crypt(bool encrypt, unsigned char* key, AES_MODE mode, void* in, void* out, unsigned int len)
{
    const unsigned int keyLength = _GetRawKeyLen(mode);
    if (keyLength == 0) {
        return false;
    }
    // Rounds down to whole blocks: a length of 40 gives 32.
    const unsigned int whole = len / 16 * 16;
    if (whole == 0) {
        return true;
    }
    const EVP_CIPHER* cipher = ecbCipher(mode);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!cipher || !context) {
        return false;
    }
    unsigned char keyBuffer[32] = {0};
    std::memcpy(keyBuffer, key, keyLength);
    int written = 0;
    // With padding off, the update call delivers every whole block at once, so no final call is
    // needed; with it on, decryption would hold back the last block.
    const bool ok = EVP_CipherInit_ex2(context.get(), cipher, keyBuffer, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
        EVP_CipherUpdate(context.get(), static_cast<unsigned char*>(out), &written,
                         static_cast<const unsigned char*>(in), static_cast<int>(whole)) == 1 &&
        static_cast<unsigned int>(written) == whole;
    OPENSSL_cleanse(keyBuffer, sizeof keyBuffer);
    return ok;
}

bool aes256_encrypt(unsigned char* key, void* in, void* out, unsigned int len)
{
    return _aes_crypt(true, key, AES_MODE_256, in, out, len);
}

unsigned int get_aes_encrypt_result_len(unsigned int len)
{
    // A full extra block is added when the length is already a multiple of 16: 0 gives 16, 15
    // gives 16, 16 gives 32.
    return (len & ~15u) + 16;
}

bool aes256_ecb_pkcs5padding_encrypt(unsigned char* key, void* in, void* out, unsigned int len)
{
    const unsigned int padded = get_aes_encrypt_result_len(len);
    // The buffer starts filled with the padding value and the input overwrites its front: 20 bytes
    // give 32, the last 12 of them of value 12.
    std::vector<unsigned char> scratch(padded, static_cast<unsigned char>(16 - len % 16));
    if (len > 0) {
        std::memcpy(scratch.data(), in, len);
    }
    const bool ok = aes256_encrypt(key, scratch.data(), out, padded);
    OPENSSL_cleanse(scratch.data(), scratch.size());
    return ok;
}

} // namespace nubokit
