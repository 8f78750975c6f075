/*
 * Runs AES-CBC through OpenSSL's EVP interface and makes random text keys. encryptData and
 * decryptData both end in crypt, which gets the cipher from getSecKeyRef by the key's length and
 * returns data only when each OpenSSL step succeeds. Each crypt call makes and frees its own
 * context, so calls share no state.
 */
#include "utils/crypt/dzelaes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace dzelsdk {

namespace {

const char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const int ALPHABET_SIZE = sizeof ALPHABET - 1;
// The largest multiple of the alphabet's size that a byte can reach; bytes at or above it are drawn again,
// so that every character is equally likely.
const int UNBIASED_LIMIT = 256 / ALPHABET_SIZE * ALPHABET_SIZE;

const int BLOCK_SIZE = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

const EVP_CIPHER* DzelAES::getSecKeyRef(const QByteArray& key) const
{
    switch (key.size()) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    }
    return nullptr;
}

QByteArray DzelAES::encryptData(const QByteArray& data, const QByteArray& key) const
{
    return crypt(true, data, key);
}

QByteArray DzelAES::decryptData(const QByteArray& data, const QByteArray& key) const
{
    // Padding turns even empty data into one full block, so valid input has at least 16 bytes.
    // Decrypting that block gives an empty result, which looks the same as a failure.
    if (data.isEmpty() || data.size() % BLOCK_SIZE != 0) {
        return QByteArray();
    }
    return crypt(false, data, key);
}

QByteArray DzelAES::crypt(bool encrypt, const QByteArray& data, const QByteArray& key) const
{
    const EVP_CIPHER* cipher = getSecKeyRef(key);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!cipher || !context) {
        return QByteArray();
    }
    const unsigned char iv[BLOCK_SIZE] = {0};
    // The output is at most one block longer than the input: 20 bytes encrypt to 16 + 16 = 32,
    // within the 36 reserved here.
    QByteArray out(data.size() + BLOCK_SIZE, Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int finalWritten = 0;
    const bool ok = EVP_CipherInit_ex2(context.get(), cipher, reinterpret_cast<const unsigned char*>(key.constData()),
                                       iv, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CipherUpdate(context.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(data.constData()),
                         data.size()) == 1 &&
        EVP_CipherFinal_ex(context.get(), outBytes + written, &finalWritten) == 1;
    // When decrypting, Update may have written plaintext before Final checks the padding, so a
    // failure drops the whole buffer.
    if (!ok) {
        return QByteArray();
    }
    out.resize(written + finalWritten);
    return out;
}

QByteArray DzelAES::genRandomKey(int length) const
{
    QByteArray key;
    key.reserve(qMax(length, 0));
    unsigned char pool[64];
    while (key.size() < length) {
        if (RAND_bytes(pool, sizeof pool) != 1) {
            return QByteArray();
        }
        for (unsigned char byte : pool) {
            // The limit is 256 / 62 * 62 = 248, so bytes 248 to 255 are skipped, while 247 gives
            // index 61, the last character.
            if (byte < UNBIASED_LIMIT && key.size() < length) {
                key.append(ALPHABET[byte % ALPHABET_SIZE]);
            }
        }
    }
    return key;
}

} // namespace dzelsdk
