/*
 * Gives the DNS tests a deployment file and the service side of HTTP-DNS. A reply is built in
 * layers: answer() makes the plaintext, encrypt() enciphers it with a fresh AES key and wraps that
 * key with RSA, and reply() puts both into the JSON envelope. The private key made in the
 * constructor must reach the client through the deployment, or it cannot unwrap the AES key. The
 * options bend single steps to produce unusual replies.
 */
#include "dnstestsupport.h"

#include "support/shell.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace testsupport {

namespace {

QJsonArray toArray(const std::vector<std::string>& texts)
{
    QJsonArray array;
    for (const std::string& text : texts) {
        array.append(QString::fromStdString(text));
    }
    return array;
}

std::string base64(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

} // namespace

void TestDeployment::load(const TempDir& dir) const
{
    QJsonObject root;
    root.insert("managedHosts",
                QJsonObject{{"account", QString::fromStdString(accountHost)},
                            {"kwel", QString::fromStdString(kwelHost)},
                            {"proxy", QString::fromStdString(proxyHost)}});
    root.insert("httpDns",
                QJsonObject{{"url", QString::fromStdString(httpDnsUrl)},
                            {"accessId", QString::fromStdString(httpDnsAccessId)},
                            {"secretKey", QString::fromStdString(httpDnsSecretKey)},
                            {"privateKey", QString::fromStdString(httpDnsPrivateKey)}});
    root.insert("ipListUrl", QString::fromStdString(ipListUrl));
    root.insert("fallbackIps", toArray(fallbackIps));
    root.insert("fallbackProxies", toArray(fallbackProxies));
    root.insert("addressListTimeoutSeconds", addressListTimeoutSeconds);
    root.insert("caFile", QString::fromStdString(caFile));
    const std::string path = dir.writeFile("deployment.json", QJsonDocument(root).toJson().toStdString());
    // A failed ASSERT returns from load() only; the calling test carries on, marked as failed.
    ASSERT_TRUE(Deployment::loadFrom(path));
}

HttpDnsService::HttpDnsService(const std::string& folder)
{
    const std::string keyFile = folder + "/httpdns-key.pem";
    // With -traditional the key is written in the PKCS#1 PEM form. 2>&1 brings openssl's messages
    // into the output shown on failure.
    const ShellResult made = runShell("openssl genrsa -traditional -out " + shellQuote(keyFile) + " 1024 2>&1");
    EXPECT_EQ(0, made.exitCode) << made.output;
    m_privateKeyPem = readFile(keyFile);
    // The BIO reads straight from the string without copying it, so m_privateKeyPem must stay
    // unchanged until BIO_free.
    BIO* bio = BIO_new_mem_buf(m_privateKeyPem.data(), static_cast<int>(m_privateKeyPem.size()));
    // The pair read here contains the public half, which is the part encrypt() uses.
    m_publicKey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EXPECT_NE(nullptr, m_publicKey);
}

HttpDnsService::~HttpDnsService()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_publicKey));
}

void HttpDnsService::encrypt(const std::string& plaintext, const Options& options, std::string& list,
                             std::string& sign) const
{
    std::string padded = plaintext;
    if (options.pad) {
        // PKCS#7 padding adds 1 to 16 bytes, each holding the count: 20 bytes get 12 more, and 32
        // bytes get a full block of 16.
        const size_t pad = 16 - plaintext.size() % 16;
        padded.append(pad, static_cast<char>(pad));
    }
    std::string ciphertext;
    unsigned char key[32];
    do {
        // A new key in every round changes the ciphertext, so the loop can reach one that ends in
        // a zero byte, after about 256 rounds on average.
        RAND_bytes(key, sizeof key);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        // The key is passed as the IV too, so its first 16 bytes serve as the IV and the client
        // needs no separate field for it.
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, key);
        // The padding was added by hand above, so OpenSSL must not add its own. Whole blocks then
        // come out of the update call and no final call is needed.
        EVP_CIPHER_CTX_set_padding(context, 0);
        ciphertext.assign(padded.size(), '\0');
        int produced = 0;
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(&ciphertext[0]), &produced,
                          reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size()));
        EVP_CIPHER_CTX_free(context);
    } while (options.ciphertextEndsInZero && (ciphertext.empty() || ciphertext.back() != '\0'));
    // Added after encryption, so these bytes are not enciphered and follow the last block.
    ciphertext += options.appendToCipher;

    std::string wrapped;
    do {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(m_publicKey), nullptr);
        EVP_PKEY_encrypt_init(context);
        // This padding contains random bytes, so wrapping the same key again gives another result;
        // that lets the loop end without a new key, which would no longer fit the ciphertext.
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        size_t size = 0;
        // Without an output buffer the call only reports the size needed; the second call does the
        // encryption.
        EVP_PKEY_encrypt(context, nullptr, &size, key, sizeof key);
        wrapped.assign(size, '\0');
        EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(&wrapped[0]), &size, key, sizeof key);
        wrapped.resize(size);
        EVP_PKEY_CTX_free(context);
    } while (options.signEndsInZero && wrapped.back() != '\0');

    list = base64(ciphertext);
    // "sign" carries the wrapped AES key, not a signature.
    sign = base64(wrapped);
}

std::string HttpDnsService::reply(const std::string& plaintext, const Options& options) const
{
    std::string list;
    std::string sign;
    encrypt(plaintext, options, list, sign);
    const QJsonObject data{{"list", QString::fromStdString(list)}, {"sign", QString::fromStdString(sign)}};
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact).toStdString();
}

std::string HttpDnsService::answer(const std::string& ips, const std::string& ttl)
{
    const QJsonObject entry{{"ip", QString::fromStdString(ips)}, {"ttl", QString::fromStdString(ttl)}};
    return QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace testsupport
