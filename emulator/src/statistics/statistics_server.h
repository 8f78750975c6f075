#pragma once
// The statistics server: the parameter document it hands out, the uploads it decoded, and its RSA key pair, whose
// public half the client wraps each event's attribute key with. One object per emulator; it guards itself.

#include "core/rsa_key.h"

#include <QJsonArray>
#include <QJsonObject>

#include <mutex>
#include <optional>
#include <string>

namespace emulator {

class StatisticsServer {
public:
    // The application token that the parameter path must name.
    static const char* const TOKEN;

    // Reuses <stateDir>/statistics-key.pem when it holds a 2048-bit RSA key, else makes one and writes it there
    // (mode 0600). Throws std::runtime_error when it cannot.
    void loadKey(const std::string& stateDir);

    // deployment.json's "statistics" object for a server at `serverUrl`.
    QJsonObject deploymentJson(const std::string& serverUrl) const;
    // The public key as the client's deployment carries it: its SubjectPublicKeyInfo in Base64 on one line
    // between "RSA PUBLIC KEY" markers.
    std::string publicKeyArmour() const;

    // The parameter document, as the control interface set it; nullopt until it did.
    std::optional<QJsonObject> config() const;
    void setConfig(const QJsonObject& document);

    // Decodes one upload body (gunzip when `gzip`, Base64, JSON, enciphered attributes) and records the
    // document, or the reason it did not decode, under `name`.
    void recordUpload(const std::string& name, bool gzip, const std::string& body);
    QJsonArray uploads() const;
    void clearUploads();

private:
    QJsonObject decode(bool gzip, const std::string& body) const;

    std::optional<RsaKey> key_;
    mutable std::mutex mutex_;
    std::optional<QJsonObject> config_;
    QJsonArray uploads_;
};

} // namespace emulator
