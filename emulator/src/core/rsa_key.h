#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace emulator {

// An RSA key pair. For HTTP-DNS the client holds the private half (PKCS#1 PEM) and the emulator wraps keys for
// it with the public half; for statistics it is the other way round.
class RsaKey {
public:
    // Throws std::runtime_error on failure.
    static RsaKey generate(int bits);
    // The key of a PEM private key of any form; nullopt when `pem` holds none, or no RSA key.
    static std::optional<RsaKey> fromPrivateKeyPem(const std::string& pem);

    int bits() const;
    // "-----BEGIN RSA PRIVATE KEY-----" form, unencrypted.
    std::string privateKeyPkcs1Pem() const;
    // "-----BEGIN PRIVATE KEY-----" (PKCS#8) form, unencrypted.
    std::string privateKeyPem() const;
    // The public half as a DER X.509 SubjectPublicKeyInfo.
    std::string publicKeyDer() const;
    // RSA encryption with PKCS#1 v1.5 padding under the public key.
    std::string encryptPkcs1(const std::string& plain) const;
    // The reverse, with the private key; nullopt when the block does not decrypt.
    std::optional<std::string> decryptPkcs1(const std::string& cipherText) const;

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    std::shared_ptr<EVP_PKEY> key_;
};

} // namespace emulator
