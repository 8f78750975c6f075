#ifndef DZELSDK_UTILS_CRYPT_DZELRSA_H
#define DZELSDK_UTILS_CRYPT_DZELRSA_H

#include <QByteArray>

#include <openssl/types.h>

#include <memory>

namespace dzelsdk {

struct PublicKeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using PublicKeyRef = std::unique_ptr<EVP_PKEY, PublicKeyDeleter>;

// RSA encryption with PKCS #1 v1.5 padding under the statistics server's public key, which wraps each
// per-event key for the server. Stateless; every function may be called from any thread. No decryption.
class DzelRSA {
public:
    // The server's key as the deployment gives it: a PEM text that names an RSA public key around an X.509
    // SubjectPublicKeyInfo. Read once per process.
    QByteArray getPublicKey() const;
    // The public key that `pem` holds, in either the SubjectPublicKeyInfo or the PKCS#1 form whatever its
    // armour says; null, with a warning, when it holds none.
    PublicKeyRef getPublicSecKeyRef(const QByteArray& pem) const;
    // One block: 256 bytes under a 2048-bit key, for at most 245 bytes of data. Empty, with a warning, when
    // the key does not import or the encryption fails.
    QByteArray encryptData(const QByteArray& data, const QByteArray& pem) const;
};

} // namespace dzelsdk

#endif
