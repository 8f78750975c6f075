/*
 * Runs a real nginx as a child process on sockets that the test program has already bound. The
 * constructor picks the ports first, because the configuration, the redirects and the URLs all
 * carry them, then lets nginx check the written configuration, forks, and hands the sockets over
 * as descriptors 3 and 4. stop() ends and reaps that child, and the destructor calls it too.
 * accessLog() reads back the log format that writeConfig() sets, so the two must change together.
 */
#include "support/nginx.h"

#include "support/shell.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// Absolute, because execve does not search PATH.
const char* const NGINX_PROGRAM = "/usr/sbin/nginx";

// A socket bound to a free port of `address` and listening; -1 on failure.
int listenOn(const std::string& address, int& port)
{
    // Close-on-exec keeps the socket out of other programs the test starts; the constructor's
    // child makes the copies that nginx inherits.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind lets the kernel choose a free one, and getsockname reads the
    // choice back into the same structure.
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    socklen_t length = sizeof socketAddress;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        listen(fd, 511) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
        ADD_FAILURE() << "cannot listen on " << address << ": " << std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    port = ntohs(socketAddress.sin_port);
    return fd;
}

const char* const LOCATIONS_TEMPLATE = R"(
        location /gzip/ { gzip on; gzip_types *; gzip_min_length 1; gzip_proxied any; }
        location = /redirect { return 302 /files/small.txt; }
        location = /redirect-ftp { return 302 ftp://127.0.0.1/file.txt; }
        location = /loop { return 302 /loop; }
        location = /bad-gzip { add_header Content-Encoding gzip; return 200 "this is not gzip"; }
        location = /status/500 { return 500 "server failed"; }
        location = /status/403 { return 403 "forbidden"; }
        location = /redirect-file { return 302 file:///etc/hostname; }
        location /whole/ { max_ranges 0; }
        location /slow/ { limit_rate_after 64k; limit_rate 1m; }
        location /dav/ { dav_methods PUT; create_full_put_path on; client_max_body_size 0; }
        location = /redirect-http { return 302 http://$server_addr:HTTP_PORT/files/small.txt; }
        location /gzipped/ { add_header Content-Encoding gzip; }
)";

// The locations, with the plain port put in for the redirects that leave TLS.
std::string locations(int httpPort)
{
    std::string text = LOCATIONS_TEMPLATE;
    const std::string mark = "HTTP_PORT";
    text.replace(text.find(mark), mark.size(), std::to_string(httpPort));
    return text;
}

} // namespace

Nginx::Nginx(const std::vector<std::string>& names, const std::string& address,
             const std::map<std::string, std::string>& proxies)
    : m_address(address)
{
    // Must exist before writeConfig(), which has it issue a certificate for each server.
    m_ca.reset(new TestCa(m_dir.path()));
    mkdir((m_dir.path() + "/www").c_str(), 0755);
    mkdir((m_dir.path() + "/www/files").c_str(), 0755);
    mkdir((m_dir.path() + "/www/gzip").c_str(), 0755);
    mkdir((m_dir.path() + "/www/gzipped").c_str(), 0755);
    // Both ports have to be known before the configuration is written.
    const int tlsSocket = listenOn(address, m_tlsPort);
    const int httpSocket = listenOn(address, m_httpPort);
    const std::string config = writeConfig(names, address, proxies);
    if (tlsSocket < 0 || httpSocket < 0) {
        return;
    }

    // nginx only tests the configuration here and exits; 2>&1 brings its messages into the output
    // shown on failure.
    const ShellResult check = runShell(std::string(NGINX_PROGRAM) + " -t -q -p " + shellQuote(m_dir.path()) + " -c " +
                                       shellQuote(config) + " 2>&1");
    if (check.exitCode != 0) {
        ADD_FAILURE() << "nginx refuses its configuration:\n" << check.output;
        close(tlsSocket);
        close(httpSocket);
        return;
    }

    // Everything the child needs is built before fork: after it only async-signal-safe calls are made.
    const std::string prefix = m_dir.path();
    // argv and envp point into these strings, so the vectors must not change once the pointers are
    // taken, and must live until execve.
    std::vector<std::string> arguments = {NGINX_PROGRAM, "-p", prefix, "-c", config};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    // nginx reads this variable as a list of inherited listening descriptors, each ended by a
    // semicolon, and matches them to the listen directives by address. An inherited NGINX variable
    // is dropped so that this is the only one; the "=" in the comparison keeps names that merely
    // start with NGINX.
    std::vector<std::string> environment = {"NGINX=3;4;"};
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "NGINX=", 6) != 0) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);
    // Taken before fork, so that the child can tell whether its parent is still the same process.
    const pid_t parent = getpid();

    m_pid = fork();
    if (m_pid == 0) {
        // nginx goes down with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal would ever come, and the
        // child would stay behind.
        if (getppid() != parent) {
            _exit(1);
        }
        // Its own process group, so that a stop can reach the workers too.
        setpgid(0, 0);
        // Through descriptors above 4 first, so neither overwrites the other; dup2 clears close-on-exec.
        const int tls = fcntl(tlsSocket, F_DUPFD_CLOEXEC, 10);
        const int http = fcntl(httpSocket, F_DUPFD_CLOEXEC, 10);
        // Were the TLS socket 4 and the plain one 3, a direct dup2(4, 3) would close the plain
        // socket before it was copied. The targets are the numbers named in NGINX.
        dup2(tls, 3);
        dup2(http, 4);
        execve(NGINX_PROGRAM, argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the test program.
        _exit(127);
    }
    if (m_pid < 0) {
        ADD_FAILURE() << "cannot start nginx: " << std::strerror(errno);
    }
    // The parent gives up its copies; otherwise the ports would go on accepting connections into
    // the backlog after nginx has stopped.
    close(tlsSocket);
    close(httpSocket);
}

Nginx::~Nginx()
{
    stop();
}

std::string Nginx::writeConfig(const std::vector<std::string>& names, const std::string& address,
                               const std::map<std::string, std::string>& proxies)
{
    const std::string dir = m_dir.path();
    const TestCa::Certificate fallback = m_ca->issue("other.kwel.localhost");
    std::ostringstream config;
    // As root, nginx would hand its workers to "nobody", who cannot read a private temporary folder.
    if (geteuid() == 0) {
        config << "user root;\n";
    }
    // With "daemon off" the forked process stays the master, so m_pid is the one to signal and
    // wait for. The shutdown timeout keeps open connections from holding up a graceful stop, and
    // the high keep-alive limits keep nginx from closing connections during a test. accessLog()
    // relies on the field order of log_format.
    config << "daemon off;\nmaster_process on;\nworker_processes 1;\nworker_shutdown_timeout 2s;\n"
           << "error_log " << dir << "/error.log warn;\npid " << dir << "/nginx.pid;\n"
           << "events { worker_connections 1024; }\n"
           << "http {\n"
           << "    default_type application/octet-stream;\n"
           << "    log_format tests '$connection $status $request_method $request_uri $ssl_server_name "
              "$server_protocol $body_bytes_sent $http_range';\n"
           << "    access_log " << dir << "/access.log tests;\n"
           << "    client_body_temp_path " << dir << "/body;\n    proxy_temp_path " << dir << "/proxy;\n"
           << "    fastcgi_temp_path " << dir << "/fastcgi;\n    uwsgi_temp_path " << dir << "/uwsgi;\n"
           << "    scgi_temp_path " << dir << "/scgi;\n"
           << "    sendfile on;\n    keepalive_requests 100000;\n    keepalive_timeout 300s;\n"
           << "    http2_max_requests 100000;\n    lingering_close off;\n"
           << "    root " << dir << "/www;\n";
    const std::string tlsListen = address + ":" + std::to_string(m_tlsPort);
    // As default_server, this block answers TLS names that no other block claims, and it alone
    // serves the plain port.
    config << "    server {\n        listen " << tlsListen << " ssl http2 default_server;\n"
           << "        listen " << address << ":" << m_httpPort << " default_server;\n"
           << "        ssl_certificate " << fallback.certFile << ";\n        ssl_certificate_key " << fallback.keyFile
           << ";\n"
           << locations(m_httpPort) << "    }\n";
    for (const std::string& name : names) {
        const TestCa::Certificate certificate = m_ca->issue(name);
        config << "    server {\n        listen " << tlsListen << " ssl http2;\n        server_name " << name << ";\n"
               << "        ssl_certificate " << certificate.certFile << ";\n        ssl_certificate_key "
               << certificate.keyFile << ";\n"
               << locations(m_httpPort) << "    }\n";
    }
    for (const auto& proxy : proxies) {
        const TestCa::Certificate certificate = m_ca->issue(proxy.first);
        // Bodies pass through unbuffered in both directions and without a size limit; $http_host
        // keeps the host and port that the client sent.
        config << "    server {\n        listen " << tlsListen << " ssl http2;\n        server_name " << proxy.first
               << ";\n        ssl_certificate " << certificate.certFile << ";\n        ssl_certificate_key "
               << certificate.keyFile << ";\n        client_max_body_size 0;\n"
               << "        location / { proxy_pass " << proxy.second << "; proxy_set_header Host $http_host; "
               << "proxy_request_buffering off; proxy_buffering off; }\n    }\n";
    }
    config << "}\n";
    const std::string path = dir + "/nginx.conf";
    writeFile(path, config.str());
    return path;
}

std::string Nginx::root() const
{
    return m_dir.path() + "/www";
}

std::string Nginx::putFile(const std::string& path, const std::string& content) const
{
    // `path` must start with a slash: "/files/a.txt" is written to www/files/a.txt and served
    // under the same path.
    const std::string file = root() + path;
    QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
    writeFile(file, content);
    return file;
}

std::string Nginx::tlsUrl(const std::string& name, const std::string& path) const
{
    // The host is the name rather than the address, because the name selects the server block and
    // its certificate.
    return "https://" + name + ":" + std::to_string(m_tlsPort) + path;
}

std::string Nginx::httpUrl(const std::string& path) const
{
    return "http://" + m_address + ":" + std::to_string(m_httpPort) + path;
}

void Nginx::stop()
{
    // Makes a second stop harmless, and keeps -1 away from kill, where it would mean every process
    // that may be signalled.
    if (m_pid <= 0) {
        return;
    }
    // nginx only looks at a quit request when it next wakes for a signal, so one that arrives while it is still
    // starting is not acted on until another comes: ask again until it has gone, and kill it if it will not.
    int status = 0;
    // At most 100 rounds of 10 polls, 10 ms apart: about ten seconds, with a new SIGQUIT every 100
    // ms.
    for (int round = 0; round < 100; ++round) {
        kill(m_pid, SIGQUIT);
        for (int poll = 0; poll < 10; ++poll) {
            // Zero means still running. An error other than EINTR means there is no child left to
            // wait for, so it counts as ended.
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid || (ended < 0 && errno != EINTR)) {
                m_pid = -1;
                return;
            }
            usleep(10 * 1000);
        }
    }
    // The negative number addresses the child's whole process group: a killed master cannot pass
    // the stop on to its workers.
    kill(-m_pid, SIGKILL);
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::vector<Nginx::LogEntry> Nginx::accessLog() const
{
    std::vector<LogEntry> entries;
    std::istringstream lines(readFile(m_dir.path() + "/access.log"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        LogEntry entry;
        // Fields split at blanks, in log_format order: "7 206 GET /a - HTTP/1.1 10 bytes=0-9"
        // gives connection 7, status 206, 10 bytes sent and range "bytes=0-9". A Range header with
        // a blank in it is cut there.
        fields >> entry.connection >> entry.status >> entry.method >> entry.uri >> entry.serverName >> entry.protocol >>
            entry.bytesSent >> entry.range;
        entries.push_back(entry);
    }
    return entries;
}

} // namespace testsupport
