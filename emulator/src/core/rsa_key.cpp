#include "core/rsa_key.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace emulator {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

[[noreturn]] void fail(const std::string& what)
{
    ERR_clear_error();
    throw std::runtime_error("RSA key: " + what);
}

std::string contentOf(BIO* bio)
{
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

} // namespace

void RsaKey::KeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

RsaKey RsaKey::generate(int bits)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        fail("generate");
    RsaKey result;
    result.key_.reset(key, KeyDeleter());
    return result;
}

std::optional<RsaKey> RsaKey::fromPrivateKeyPem(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    ERR_clear_error();
    if (!key)
        return std::nullopt;
    RsaKey result;
    result.key_.reset(key, KeyDeleter());
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return std::nullopt;
    return result;
}

int RsaKey::bits() const
{
    return EVP_PKEY_get_bits(key_.get());
}

std::string RsaKey::privateKeyPkcs1Pem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("write PEM");
    return contentOf(bio.get());
}

std::string RsaKey::privateKeyPem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("write PEM");
    return contentOf(bio.get());
}

std::string RsaKey::publicKeyDer() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || i2d_PUBKEY_bio(bio.get(), key_.get()) != 1)
        fail("write public key");
    return contentOf(bio.get());
}

std::string RsaKey::encryptPkcs1(const std::string& plain) const
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key_.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
        fail("encrypt init");
    size_t size = 0;
    const auto* input = reinterpret_cast<const unsigned char*>(plain.data());
    if (EVP_PKEY_encrypt(context.get(), nullptr, &size, input, plain.size()) != 1)
        fail("encrypt size");
    std::string out(size, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size, input, plain.size()) != 1)
        fail("encrypt");
    out.resize(size);
    return out;
}

std::optional<std::string> RsaKey::decryptPkcs1(const std::string& cipherText) const
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key_.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
        fail("decrypt init");
    const auto* input = reinterpret_cast<const unsigned char*>(cipherText.data());
    size_t size = 0;
    if (EVP_PKEY_decrypt(context.get(), nullptr, &size, input, cipherText.size()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size, input,
                         cipherText.size()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

} // namespace emulator
