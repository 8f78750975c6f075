#include "utils/crypt/dzelrsa.h"

#include "dzeldeployment.h"
#include "dzellog.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace dzelsdk {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// The oldest error of this thread's OpenSSL queue, which is then emptied so that nothing stale reaches the
// next user of the queue on this thread.
QByteArray takeOpenSslError()
{
    char text[256] = "unknown error";
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    ERR_clear_error();
    return QByteArray(text);
}

} // namespace

void PublicKeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

QByteArray DzelRSA::getPublicKey() const
{
    static const QByteArray key = DzelDeployment::publicKey().toLatin1();
    return key;
}

PublicKeyRef DzelRSA::getPublicSecKeyRef(const QByteArray& pem) const
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    // The generic reader goes by the body, not the armour's label: the server's key is a SubjectPublicKeyInfo
    // labelled as a PKCS#1 key, which the PKCS#1 reader refuses.
    PublicKeyRef key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        qCWarning(lcDzelsdk, "public key import failed: %s", takeOpenSslError().constData());
    }
    return key;
}

QByteArray DzelRSA::encryptData(const QByteArray& data, const QByteArray& pem) const
{
    const PublicKeyRef key = getPublicSecKeyRef(pem);
    if (!key) {
        qCWarning(lcDzelsdk, "encrypt RSA error : error public key");
        return QByteArray();
    }
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    const bool sized = context && EVP_PKEY_encrypt_init(context.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_encrypt(context.get(), nullptr, &length, in, data.size()) == 1;
    QByteArray out(sized ? static_cast<int>(length) : 0, Qt::Uninitialized);
    if (!sized ||
        EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length, in, data.size()) != 1) {
        qCWarning(lcDzelsdk, "RSA encryption failed: %s", takeOpenSslError().constData());
        return QByteArray();
    }
    out.resize(static_cast<int>(length));
    return out;
}

} // namespace dzelsdk
