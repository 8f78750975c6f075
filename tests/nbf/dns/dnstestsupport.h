#ifndef TESTS_NBF_DNS_DNSTESTSUPPORT_H
#define TESTS_NBF_DNS_DNSTESTSUPPORT_H

#include <string>
#include <vector>

namespace testsupport {

class TempDir;

// A deployment settings file of the test's own, loaded in place of the process's.
struct TestDeployment {
    std::string accountHost = "account.kwel.localhost";
    std::string kwelHost = "kwel.localhost";
    std::string proxyHost = "proxy.kwel.localhost";
    std::string httpDnsUrl;
    std::string httpDnsAccessId = "abcde";
    std::string httpDnsSecretKey = "0123456789abcdef0123456789abcdef";
    std::string httpDnsPrivateKey;
    std::string ipListUrl;
    std::vector<std::string> fallbackIps = {"127.0.0.11", "127.0.0.12", "127.0.0.13",
                                            "127.0.0.14", "127.0.0.15", "127.0.0.16"};
    std::vector<std::string> fallbackProxies = {"127.0.0.11:37070", "127.0.0.12:37070", "127.0.0.13:37070",
                                                "127.0.0.14:37070", "127.0.0.15:37070", "127.0.0.16:37070"};
    int addressListTimeoutSeconds = 15;
    std::string caFile;

    // Writes deployment.json into `dir` and loads it (Deployment::loadFrom).
    void load(const TempDir& dir) const;
};

// The HTTP-DNS service's side of an exchange, with an RSA key made at test time by the openssl tool:
// encrypts answers the way the service does (a random AES-256 key, the IV its first half, CBC with
// PKCS#7 padding, the key wrapped with RSA PKCS#1 v1.5) and Base64 as an independent codec (Qt's).
class HttpDnsService {
public:
    struct Options {
        bool ciphertextEndsInZero = false;
        bool signEndsInZero = false;
        bool pad = true;            // false: the plaintext must be whole blocks and goes in unpadded
        std::string appendToCipher; // raw bytes after the ciphertext (a partial block)
    };

    explicit HttpDnsService(const std::string& folder);
    ~HttpDnsService();

    // The PEM text for the deployment ("BEGIN RSA PRIVATE KEY", PKCS#1).
    const std::string& privateKey() const { return m_privateKeyPem; }
    // {"data":{"list":..., "sign":...}}
    std::string reply(const std::string& plaintext, const Options& options) const;
    std::string reply(const std::string& plaintext) const { return reply(plaintext, Options()); }
    // The two Base64 texts alone.
    void encrypt(const std::string& plaintext, const Options& options, std::string& list, std::string& sign) const;
    // [{"ip": ips, "ttl": ttl}]
    static std::string answer(const std::string& ips, const std::string& ttl);

private:
    std::string m_privateKeyPem;
    void* m_publicKey = nullptr;
};

} // namespace testsupport

#endif
