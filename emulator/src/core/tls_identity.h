#pragma once
// The emulator's test CA and its server certificate. The CA is kept in the state folder and reused by later
// runs with the same folder (so a browser or keyring that trusts it once keeps trusting it); the server
// certificate is made afresh at every start for the names and addresses of this run.

#include <memory>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace emulator {

class TlsIdentity {
public:
    // Loads or makes <stateDir>/ca.pem and <stateDir>/ca-key.pem, makes a server certificate for every name
    // and IPv4 address given, writes it to <stateDir>/server.pem and <stateDir>/server-key.pem, and builds the
    // server context. Throws std::runtime_error on failure.
    static TlsIdentity create(const std::string& stateDir, const std::vector<std::string>& dnsNames,
                              const std::vector<std::string>& ipAddresses);

    TlsIdentity(TlsIdentity&&) noexcept;
    TlsIdentity& operator=(TlsIdentity&&) noexcept;
    ~TlsIdentity();

    const std::string& caFile() const { return caFile_; }
    // Owned by this object.
    SSL_CTX* serverContext() const { return context_.get(); }

private:
    struct ContextDeleter {
        void operator()(SSL_CTX* context) const;
    };
    TlsIdentity() = default;

    std::string caFile_;
    std::unique_ptr<SSL_CTX, ContextDeleter> context_;
};

} // namespace emulator
