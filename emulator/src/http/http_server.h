#pragma once
// A small HTTP/1.1 server of our own. The emulator needs what general-purpose servers hide: the raw request
// line and the header lines in the order they were sent, and replies that break on purpose (a reset in the
// middle of the body, a body shorter than announced, a connection closed without a reply).
//
// One thread accepts on every listening socket; each connection gets a thread of its own for as long as it
// stays open (keep-alive). Request bodies may come with Content-Length or chunked. TLS is OpenSSL with
// HTTP/1.1 only (no ALPN, so clients never pick h2).

#include "http/http_message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace emulator {

// Reads requests from the plain socket `fd` as a connection does, handing each to `onRequest`, until the
// peer closes (0) or a request is malformed (the error status the connection would answer with). The
// parser's own entry, for its fuzz target.
int readRequests(int fd, const std::function<void(HttpRequest&)>& onRequest);

class HttpServer {
public:
    // Called on a connection thread, possibly on several at once.
    using Handler = std::function<HttpResponse(HttpRequest&)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on every address at one port (0 picks a port that is free on all of them) and returns the port.
    // `tls` stays owned by the caller and must outlive the server; nullptr serves plain HTTP.
    // Throws std::runtime_error when the addresses cannot be bound. Call before start().
    int listen(const std::string& role, const std::vector<std::string>& addresses, int port, SSL_CTX* tls,
               Handler handler);

    void start();
    // Stops accepting, cuts every open connection and joins all threads. Safe to call twice.
    void stop();

    // Waits for `duration` unless the server stops first (then returns false). Delays of fault rules use it so
    // that stopping never waits for them.
    bool pause(std::chrono::milliseconds duration);

private:
    struct Listener {
        int fd = -1;
        std::string role;
        std::string address;
        int port = 0;
        SSL_CTX* tls = nullptr;
        std::shared_ptr<Handler> handler;
    };
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
        int fd = -1;
    };

    void acceptLoop();
    void serveConnection(const Listener& listener, int fd, Worker& worker);
    void reapFinishedWorkers();

    std::vector<Listener> listeners_;
    std::thread acceptor_;
    int wakePipe_[2] = {-1, -1};

    std::mutex mutex_; // guards workers_ and stopping_
    std::condition_variable stopped_;
    std::list<Worker> workers_;
    bool stopping_ = false;
    bool started_ = false;
};

} // namespace emulator
