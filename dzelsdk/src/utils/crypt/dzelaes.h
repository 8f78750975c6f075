#ifndef DZELSDK_UTILS_CRYPT_DZELAES_H
#define DZELSDK_UTILS_CRYPT_DZELAES_H

#include <QByteArray>

#include <openssl/types.h>

namespace dzelsdk {

// AES in CBC mode with an all-zero IV and PKCS#7 padding; the key's length (16, 24 or 32 bytes) picks the
// variant. Stateless; every function may be called from any thread. Failures give empty results.
class DzelAES {
public:
    // 16 * (size / 16 + 1) bytes.
    QByteArray encryptData(const QByteArray& data, const QByteArray& key) const;
    // Empty for a bad key, a length that is not a positive multiple of 16 or padding that does not check out.
    QByteArray decryptData(const QByteArray& data, const QByteArray& key) const;
    // The cipher that `key` selects; null for a key of another length.
    const EVP_CIPHER* getSecKeyRef(const QByteArray& key) const;
    // `length` characters drawn uniformly and independently from the ASCII digits and letters by the
    // cryptographic random source; empty when that source fails.
    QByteArray genRandomKey(int length) const;

private:
    QByteArray crypt(bool encrypt, const QByteArray& data, const QByteArray& key) const;
};

} // namespace dzelsdk

#endif
