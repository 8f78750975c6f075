#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace emulator {

// An RSA key pair made at start; the client holds the private half (PKCS#1 PEM) and the emulator wraps keys
// for it with the public half.
class RsaKey {
public:
    // Throws std::runtime_error on failure.
    static RsaKey generate(int bits);

    // "-----BEGIN RSA PRIVATE KEY-----" form, unencrypted.
    std::string privateKeyPkcs1Pem() const;
    // RSA encryption with PKCS#1 v1.5 padding under the public key.
    std::string encryptPkcs1(const std::string& plain) const;

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    std::shared_ptr<EVP_PKEY> key_;
};

} // namespace emulator
