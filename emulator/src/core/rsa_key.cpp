#include "core/rsa_key.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace emulator {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    ERR_clear_error();
    throw std::runtime_error("RSA key: " + what);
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

std::string RsaKey::privateKeyPkcs1Pem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("write PEM");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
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

} // namespace emulator
