#ifndef TESTS_SUPPORT_NGINX_H
#define TESTS_SUPPORT_NGINX_H

#include "support/tempdir.h"
#include "support/testca.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// An nginx of the test's own, run in the foreground from a temporary configuration, with a test CA.
// Its sockets are bound and listening before nginx starts (nginx takes them over through its NGINX
// environment variable), so requests may be sent at once: they wait in the backlog until nginx serves.
//
// It listens on one address with two ports: TLS with HTTP/2 through ALPN, and plain HTTP/1.1. Over TLS,
// each name of `names` gets a certificate of its own; any other name is answered with a certificate for
// "other.kwel.localhost". Both ports serve the same locations from root():
//   /gzip/...        gzip-encoded replies to requests that accept gzip (no Content-Length)
//   /redirect        302 to /files/small.txt        /redirect-ftp   302 to an ftp:// address
//   /loop            302 to itself                  /bad-gzip       "Content-Encoding: gzip" on plain text
//   /status/500      500 with a short body           /status/403     403 with a short body
//   /redirect-file   302 to a file:// address
//   /whole/...       static files that ignore ranges (max_ranges 0): always 200 with the whole file
//   /slow/...        static files sent at 1 MiB/s after the first 64 KiB (limit_rate)
//   /dav/...         PUT stores the body as that file (WebDAV), 201 for a new file, 204 for a replaced one
//   /redirect-http   302 to /files/small.txt on the plain port
//   /gzipped/...     static files sent as they are with "Content-Encoding: gzip" (put gzip data there)
// Static files answer ranges with 206 and 416; missing ones give 404.
// `proxies` maps a TLS server name to an upstream URL: requests for that name (HTTP/2 on the client's side)
// are passed on to the upstream with their Host header, and nothing else is served for it.
class Nginx {
public:
    struct LogEntry {
        long long connection = 0;
        int status = 0;
        std::string method;
        std::string uri;
        std::string serverName;  // the TLS server name, "-" over plain HTTP
        std::string protocol;    // "HTTP/2.0", "HTTP/1.1"
        long long bytesSent = 0; // of the body
        std::string range;       // the request's Range header, "-" without one
    };

    explicit Nginx(const std::vector<std::string>& names = {}, const std::string& address = "127.0.0.1",
                   const std::map<std::string, std::string>& proxies = {});
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    int tlsPort() const { return m_tlsPort; }
    int httpPort() const { return m_httpPort; }
    const std::string& caFile() const { return m_ca->caFile(); }
    // Files here are served under "/".
    std::string root() const;
    // Writes `content` to root() + path; returns the full file path.
    std::string putFile(const std::string& path, const std::string& content) const;
    // https://name:tlsPort/path
    std::string tlsUrl(const std::string& name, const std::string& path) const;
    // http://address:httpPort/path
    std::string httpUrl(const std::string& path) const;

    // Shuts nginx down gracefully and waits for it; the access log is then complete.
    void stop();
    // After stop(): one entry per request served.
    std::vector<LogEntry> accessLog() const;

private:
    std::string writeConfig(const std::vector<std::string>& names, const std::string& address,
                            const std::map<std::string, std::string>& proxies);

    TempDir m_dir;
    std::string m_address;
    std::unique_ptr<TestCa> m_ca;
    int m_tlsPort = 0;
    int m_httpPort = 0;
    pid_t m_pid = -1;
};

} // namespace testsupport

#endif
