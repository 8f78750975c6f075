#ifndef TESTS_SUPPORT_S3RVER_H
#define TESTS_SUPPORT_S3RVER_H

#include "support/tempdir.h"
#include "support/testca.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace testsupport {

// s3rver 3.7.1, an S3 server from the npm registry that scripts/bootstrap installs into .cache/s3rver, run
// with TLS from a test CA of its own, one bucket and its service endpoint "kwel.localhost", so that the bucket
// is reached as https://<bucket>.s3.kwel.localhost:<port>/. It accepts the access key id "S3RVER" and still
// checks the Date's skew; it takes a signature that does not match (allowMismatchedSignatures), because
// 3.7.1 itself signs header signatures of version 2 with an empty Date line.
class S3rver {
public:
    explicit S3rver(const std::string& bucket);
    ~S3rver();
    S3rver(const S3rver&) = delete;
    S3rver& operator=(const S3rver&) = delete;

    // True once it listens; when false, a failure naming the reason was already reported and the accessors
    // below must not be used: a test checks it first (ASSERT_TRUE) and ends there.
    bool started() const { return m_port != 0; }
    int port() const { return m_port; }
    const std::string& caFile() const { return m_ca->caFile(); }
    // What follows "<bucket>." in its URLs: "s3.kwel.localhost:<port>".
    std::string endpoint() const;
    // https://127.0.0.1:<port>, for a front that passes requests on.
    std::string address() const;

    static const char* const ACCESS_KEY;
    static const char* const SECRET_KEY;

private:
    TempDir m_dir;
    std::unique_ptr<TestCa> m_ca;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace testsupport

#endif
