/*
 * Runs s3rver under node as a child process for as long as the object lives. The constructor makes
 * a CA and a server certificate in its temporary folder, starts the child with its output going to
 * a log there, and polls that log until the listening line gives the port. Each failure on the way
 * leaves the port at 0, which is how started() tells it from success. The destructor ends the
 * child.
 */
#include "support/s3rver.h"

#include "support/shell.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <vector>

namespace testsupport {

const char* const S3rver::ACCESS_KEY = "S3RVER";
const char* const S3rver::SECRET_KEY = "S3RVER";

namespace {

std::string s3rverProgram()
{
    // The environment variable wins over the path compiled in.
    const char* source = std::getenv("OSTREL_SOURCE_DIR");
    return std::string(source ? source : OSTREL_SOURCE_DIR) + "/.cache/s3rver/node_modules/s3rver/bin/s3rver.js";
}

} // namespace

S3rver::S3rver(const std::string& bucket)
{
    const std::string program = s3rverProgram();
    if (access(program.c_str(), R_OK) != 0) {
        ADD_FAILURE() << "s3rver is not installed at " << program << ": run scripts/bootstrap";
        return;
    }
    m_ca.reset(new TestCa(m_dir.path()));
    // The wildcard stands for one label, so a bucket name without dots is covered:
    // "<bucket>.s3.kwel.localhost".
    const TestCa::Certificate certificate = m_ca->issue("*.s3.kwel.localhost");
    // Made empty first, because the open below has no O_CREAT and the polling reads it at once.
    const std::string log = m_dir.writeFile("s3rver.log", "");
    // Port 0 lets the kernel pick a free port, so parallel runs do not collide; the log tells
    // which.
    const std::vector<std::string> arguments = {"node",
                                                program,
                                                "--directory",
                                                m_dir.file("data"),
                                                "--address",
                                                "127.0.0.1",
                                                "--port",
                                                "0",
                                                "--key",
                                                certificate.keyFile,
                                                "--cert",
                                                certificate.certFile,
                                                "--service-endpoint",
                                                "kwel.localhost",
                                                "--allow-mismatched-signatures",
                                                "--configure-bucket",
                                                bucket};
    const int out = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    m_pid = spawnChild(arguments, {}, {}, -1, out);
    close(out);
    if (m_pid < 0) {
        ADD_FAILURE() << "cannot start s3rver: " << std::strerror(errno);
        return;
    }
    // It says where it listens once it does; node takes a moment to start, so the wait is bounded generously.
    const std::regex listening("S3rver listening on 127\\.0\\.0\\.1:(\\d+)");
    // 3000 rounds of 10 ms wait at least 30 seconds before giving up.
    for (int i = 0; i < 3000 && m_port == 0; ++i) {
        std::smatch match;
        const std::string text = readFile(log);
        if (std::regex_search(text, match, listening)) {
            m_port = std::stoi(match[1]);
            break;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is already reaped here; clearing the pid keeps the destructor from
            // signalling a process that has since got the same number.
            m_pid = -1;
            ADD_FAILURE() << "s3rver ended at start:\n" << text;
            return;
        }
        usleep(10 * 1000);
    }
    if (m_port == 0) {
        ADD_FAILURE() << "s3rver did not come up:\n" << readFile(log);
    }
}

S3rver::~S3rver()
{
    // Waiting here leaves no zombie, and the child is gone before the members, and with them its
    // folder, are destroyed.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string S3rver::endpoint() const
{
    return "s3.kwel.localhost:" + std::to_string(m_port);
}

std::string S3rver::address() const
{
    return "https://127.0.0.1:" + std::to_string(m_port);
}

} // namespace testsupport
