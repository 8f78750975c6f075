/*
 * Builds a small certificate authority by running openssl through the shell. The constructor
 * writes the CA's key and certificate into the given folder, and issue() signs with them, so that
 * folder must exist first and last as long as certificates are issued.
 */
#include "support/testca.h"

#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

const char* const NEW_KEY = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

void run(const std::string& command)
{
    // The braces make the redirection cover each command of a pipeline, so openssl's messages land
    // in the reported output.
    const ShellResult result = runShell("{ " + command + "; } 2>&1");
    if (result.exitCode != 0) {
        ADD_FAILURE() << "openssl failed: " << command << "\n" << result.output;
    }
}

} // namespace

TestCa::TestCa(const std::string& folder)
    : m_folder(folder), m_caFile(folder + "/test-ca.pem"), m_caKey(folder + "/test-ca.key")
{
    run(std::string("openssl req -x509 ") + NEW_KEY + " -days 2 -subj '/CN=Ostrel Test CA' -keyout " +
        shellQuote(m_caKey) + " -out " + shellQuote(m_caFile));
}

TestCa::Certificate TestCa::issue(const std::string& name) const
{
    Certificate certificate{m_folder + "/" + name + ".pem", m_folder + "/" + name + ".key"};
    const std::string extensions = m_folder + "/" + name + ".ext";
    writeFile(extensions,
              "subjectAltName=DNS:" + name +
                  "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    // The request goes from the first openssl to the second through the pipe and is not stored;
    // quoting keeps a "*" in the name from being expanded.
    run(std::string("openssl req -new ") + NEW_KEY + " -subj " + shellQuote("/CN=" + name) + " -keyout " +
        shellQuote(certificate.keyFile) + " | openssl x509 -req -days 2 -CA " + shellQuote(m_caFile) + " -CAkey " +
        shellQuote(m_caKey) + " -CAcreateserial -extfile " + shellQuote(extensions) + " -out " +
        shellQuote(certificate.certFile));
    return certificate;
}

} // namespace testsupport
