#ifndef TESTS_SUPPORT_FAULTSERVER_H
#define TESTS_SUPPORT_FAULTSERVER_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One request as a FaultServer received it.
struct Exchange {
    // 1 for the first connection the server accepted, 2 for the next, ...
    int connection = 0;
    std::string method; // "SOCKS4" / "SOCKS5" for a proxy handshake, whose bytes are then in body
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (ASCII case-insensitive), empty when there is none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// A small HTTP/1.1 server on loopback for the tests: canned replies, and the faults that a real server
// or network shows. It listens before the constructor returns, so it can be used at once. Each request
// is recorded before its reply goes out. Keeps connections alive unless told otherwise.
class FaultServer {
public:
    enum class Behaviour {
        Reply,             // status, headers and body as given, with a Content-Length
        Stall,             // accepts the request and never answers
        ShortBody,         // announces 100 more bytes than the body, sends the body and closes
        ResetMidBody,      // announces 1 MiB, sends the body and resets the connection
        CloseWithoutReply, // closes the connection without a byte
        Http2GoAway,       // switches to HTTP/2 (h2c), sends status 200 and the body, then a GOAWAY
                           // that names no stream as processed: libcurl's HTTP/2 framing error
    };

    struct Reply {
        Behaviour behaviour = Behaviour::Reply;
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    using Handler = std::function<Reply(const Exchange&)>;

    // Without a handler every request gets 200 with an empty body.
    explicit FaultServer(Handler handler = Handler(), const std::string& address = "127.0.0.1");
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int port() const { return m_port; }
    // http://address:port + path
    std::string url(const std::string& path) const;
    std::vector<Exchange> exchanges() const;
    int connections() const;

    static Reply reply(int status, const std::string& body,
                       std::vector<std::pair<std::string, std::string>> headers = {});
    static Reply fault(Behaviour behaviour, const std::string& body = std::string());

private:
    void acceptLoop();
    void serve(int fd, int connection);

    Handler m_handler;
    std::string m_address;
    int m_listenFd = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    int m_connections = 0;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_threads;
    std::vector<Exchange> m_exchanges;
    std::thread m_acceptThread;
};

// A port on which connections are refused: bound, so no one else takes it, but not listening.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport

#endif
