// HTTP-DNS replies and the address lists: a reply body as it arrives, or a plaintext answer that the target
// encrypts the way the service does under a key pair of its own (made at start, given to the deployment);
// the cache file; the entries of a downloaded list. Whatever is accepted as an address must be a dotted-quad
// IPv4 address (proxies: address and port), as the C library reads and writes it back.

#include "fuzzsupport.h"

#include "dns/httpdns.h"
#include "dns/ipaddress.h"
#include "utils/deployment.h"
#include "utils/stringutil.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <arpa/inet.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

EVP_PKEY* keyPair = nullptr;
QTemporaryDir* folder = nullptr;
const std::string HOST = "kwel.localhost";

// What the C library takes for an IPv4 address and writes back the same.
bool isDottedQuad(const std::string& text)
{
    in_addr address;
    char back[INET_ADDRSTRLEN];
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && inet_ntop(AF_INET, &address, back, sizeof back) &&
        text == back;
}

bool isEndpoint(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || !isDottedQuad(text.substr(0, colon))) {
        return false;
    }
    const std::string port = text.substr(colon + 1);
    return !port.empty() && port.size() <= 5 && port[0] != '0' &&
        port.find_first_not_of("0123456789") == std::string::npos && std::stol(port) <= 65535;
}

void checkAccepted(std::vector<std::string> entries)
{
    std::vector<std::string> endpoints = entries;
    nubokit::keepIpv4Addresses(entries);
    for (const std::string& entry : entries) {
        FUZZ_CHECK(isDottedQuad(entry) && entry.find('\0') == std::string::npos);
    }
    nubokit::keepIpv4Endpoints(endpoints);
    for (const std::string& entry : endpoints) {
        FUZZ_CHECK(isEndpoint(entry) && entry.find('\0') == std::string::npos);
    }
}

// The service's side: AES-256-CBC with PKCS#7 padding under a random key whose first half is the IV, the key
// wrapped with RSA PKCS#1 v1.5, both in Base64.
std::string encryptedReply(const std::string& plaintext)
{
    unsigned char key[32];
    for (size_t i = 0; i < sizeof key; ++i) {
        key[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    std::string ciphertext(plaintext.size() + 32, '\0');
    int first = 0;
    int last = 0;
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key, key);
    EVP_EncryptUpdate(cipher, reinterpret_cast<unsigned char*>(&ciphertext[0]), &first,
                      reinterpret_cast<const unsigned char*>(plaintext.data()), static_cast<int>(plaintext.size()));
    EVP_EncryptFinal_ex(cipher, reinterpret_cast<unsigned char*>(&ciphertext[first]), &last);
    EVP_CIPHER_CTX_free(cipher);
    ciphertext.resize(static_cast<size_t>(first + last));

    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(keyPair, nullptr);
    size_t size = 0;
    EVP_PKEY_encrypt_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(context, nullptr, &size, key, sizeof key);
    std::string wrapped(size, '\0');
    EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(&wrapped[0]), &size, key, sizeof key);
    wrapped.resize(size);
    EVP_PKEY_CTX_free(context);

    const QJsonObject data{{"list", QString::fromLatin1(QByteArray::fromStdString(ciphertext).toBase64())},
                           {"sign", QString::fromLatin1(QByteArray::fromStdString(wrapped).toBase64())}};
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::string> entriesOf(const std::string& ipText)
{
    std::vector<std::string> entries;
    nubokit::split(ipText, ';', std::back_inserter(entries));
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    keyPair = EVP_RSA_gen(1024);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, keyPair, nullptr, nullptr, 0, nullptr, nullptr);
    char* pem = nullptr;
    const long length = BIO_get_mem_data(bio, &pem);
    const QJsonObject httpDns{{"privateKey", QString::fromLatin1(pem, static_cast<int>(length))}};
    BIO_free(bio);

    folder = new QTemporaryDir;
    const std::string path = folder->path().toStdString() + "/deployment.json";
    std::ofstream(path) << QJsonDocument(QJsonObject{{"httpDns", httpDns}}).toJson().toStdString();
    FUZZ_CHECK(Deployment::loadFrom(path));
    return 0;
}

// Byte 0 chooses the form of the rest: 0 a reply body, 1 a plaintext answer, 2 the cache file, 3 a list of
// entries, one a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int form = input.byte() % 4;
    const std::string rest = input.rest();
    std::string ipText;
    int ttl = 0;
    switch (form) {
    case 0:
    case 1:
        if (HttpDns::readReply(form == 0 ? rest : encryptedReply(rest), ipText, ttl)) {
            checkAccepted(entriesOf(ipText));
        }
        break;
    case 2: {
        const std::string cacheFolder = folder->path().toStdString() + "/";
        std::ofstream(cacheFolder + HOST, std::ios::binary | std::ios::trunc) << rest;
        std::vector<std::string> entries;
        if (HttpDns::readHttpDns(HOST, entries, ttl, cacheFolder)) {
            FUZZ_CHECK(ttl > 0);
            checkAccepted(entries);
        }
        break;
    }
    default: {
        std::vector<std::string> entries;
        nubokit::split(rest, '\n', std::back_inserter(entries));
        checkAccepted(entries);
        break;
    }
    }
    return 0;
}
