#ifndef TESTS_SUPPORT_TESTCA_H
#define TESTS_SUPPORT_TESTCA_H

#include <string>

namespace testsupport {

// A certificate authority made at test time by the openssl tool, in a folder of the caller's, with
// server certificates for host names on demand (EC P-256 keys, valid for two days).
class TestCa {
public:
    struct Certificate {
        std::string certFile;
        std::string keyFile;
    };

    explicit TestCa(const std::string& folder);

    // The CA certificate, for HttpConfig::setCaFile.
    const std::string& caFile() const { return m_caFile; }
    // A certificate for `name` (its subjectAltName), signed by this CA. Fails the test on error.
    Certificate issue(const std::string& name) const;

private:
    std::string m_folder;
    std::string m_caFile;
    std::string m_caKey;
};

} // namespace testsupport

#endif
