/*
 * Accepts connections on a set of listeners and serves each on its own thread: it reads requests,
 * hands them to the listener's handler and writes the replies, deliberate faults included. One
 * thread runs acceptLoop; serveConnection repeats readRequest, handler and reply until keep-alive
 * ends. Listeners must be added with listen() before start(), because the accept loop copies their
 * descriptors once and workers keep references to them. The mutex guards the worker list and the
 * stopping flag; stop() wakes the waiting threads and then joins them. readRequests offers the
 * same parser for a socket that has no server behind it.
 */
#include "http/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace emulator {

namespace {

constexpr size_t maxHeadBytes = 64 * 1024;
// 512 MiB, or 536870912 bytes. It is compared with the announced size, so an oversized body is
// refused before it is buffered.
constexpr size_t maxBodyBytes = 512u * 1024 * 1024;
// Idle keep-alive connections are closed after this long so that their threads do not pile up; clients
// reconnect on their own.
constexpr int idleTimeoutMs = 60 * 1000;

// Compares whole comma-separated items, so "gzip, chunked" contains "chunked" but "xchunked" does
// not. The last item ends at list.size() and sets `start` one past it, which ends the loop.
bool containsTokenIgnoreCase(const std::string& list, const std::string& token)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (equalsIgnoreCase(trim(list.substr(start, end - start)), token))
            return true;
        start = end + 1;
    }
    return false;
}

// One accepted socket, plain or TLS, with a read buffer for what arrived beyond the current request.
class Connection {
public:
    // Borrows the descriptor: whoever passes it in closes it, after this object is gone. When
    // SSL_new fails, ssl_ stays null with plain_ false, and handshake() reports the failure
    // instead of falling back to plain text.
    Connection(int fd, SSL_CTX* tls) : fd_(fd)
    {
        if (tls) {
            ssl_ = SSL_new(tls);
            if (ssl_)
                SSL_set_fd(ssl_, fd_);
        }
        plain_ = !tls;
    }
    ~Connection()
    {
        if (ssl_)
            SSL_free(ssl_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Must succeed before a TLS connection is read or written. Waiting for readability first puts
    // the idle timeout on a client that connects and says nothing.
    bool handshake()
    {
        if (plain_)
            return true;
        if (!ssl_ || !waitReadable())
            return false;
        if (SSL_accept(ssl_) != 1) {
            // The OpenSSL error queue belongs to the thread and outlives the call; a leftover
            // entry could make a later call on the same thread look failed.
            ERR_clear_error();
            return false;
        }
        return true;
    }

    // Appends what the peer sent next; false at end of stream, on an error or after the idle timeout.
    bool fill()
    {
        // Bytes that OpenSSL has already decrypted are invisible to poll, so waiting for the
        // socket could last the full timeout with data at hand.
        if (!(ssl_ && SSL_pending(ssl_) > 0) && !waitReadable())
            return false;
        char chunk[16 * 1024];
        ssize_t count;
        if (plain_) {
            do {
                count = ::recv(fd_, chunk, sizeof chunk, 0);
            } while (count < 0 && errno == EINTR);
        } else {
            count = SSL_read(ssl_, chunk, sizeof chunk);
            if (count <= 0)
                ERR_clear_error();
        }
        if (count <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(count));
        return true;
    }

    // A send may take just part of the data, hence the loop. Size 0 returns true without a call,
    // which spares SSL_write a zero length, for which its behaviour is undefined.
    bool writeAll(const char* data, size_t size)
    {
        while (size > 0) {
            ssize_t count;
            if (plain_) {
                // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE
                // would by default end the process.
                count = ::send(fd_, data, size, MSG_NOSIGNAL);
                if (count < 0 && errno == EINTR)
                    continue;
            } else {
                count = SSL_write(ssl_, data, static_cast<int>(size));
                if (count <= 0)
                    ERR_clear_error();
            }
            if (count <= 0)
                return false;
            data += count;
            size -= static_cast<size_t>(count);
        }
        return true;
    }
    bool writeAll(const std::string& text) { return writeAll(text.data(), text.size()); }

    // Ends the connection: politely (TLS close_notify, then FIN) or with a reset.
    void close(bool reset)
    {
        if (reset) {
            // Linger on with zero seconds makes the later ::close drop unsent data and send RST
            // instead of FIN. The descriptor is not closed here, so a polite end of a plain
            // connection is left wholly to that ::close.
            linger hard{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else if (ssl_) {
            SSL_shutdown(ssl_);
            ERR_clear_error();
        }
    }

    // Reads until `buffer` holds at least `size` bytes.
    bool need(size_t size)
    {
        while (buffer.size() < size)
            if (!fill())
                return false;
        return true;
    }

    // Bytes received but not yet consumed. The parsing functions take from the front and erase
    // what they used; fill() appends at the back.
    std::string buffer;

private:
    bool waitReadable() const
    {
        // The timeout starts anew with each call and after each interrupting signal, so it limits
        // silence, not the length of a request.
        pollfd waiter{fd_, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&waiter, 1, idleTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    int fd_;
    SSL* ssl_ = nullptr;
    bool plain_ = true;
};

// Thrown by the parsing functions with the status to answer. It does not derive from
// std::exception, so callers need a separate catch clause.
struct ParseError {
    int status;
};

// Reads one line ending in CRLF (or a bare LF) from the connection's buffer, without the line end.
std::optional<std::string> readLine(Connection& connection, size_t limit)
{
    // Marks how far the buffer is known to hold no line feed, so those bytes are not searched
    // again after a fill(). The limit is tested just while the line is incomplete.
    size_t searched = 0;
    for (;;) {
        size_t end = connection.buffer.find('\n', searched);
        if (end != std::string::npos) {
            std::string line = connection.buffer.substr(0, end);
            connection.buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        searched = connection.buffer.size();
        if (searched > limit)
            throw ParseError{431};
        if (!connection.fill())
            return std::nullopt;
    }
}

// Takes one chunk per round: the size line "5;x=1" leaves the digits "5", then 5 bytes and their
// CRLF are consumed. A zero size ends the data; the trailer lines after it are read and dropped.
std::string readChunkedBody(Connection& connection)
{
    std::string body;
    for (;;) {
        auto sizeLine = readLine(connection, 4096);
        if (!sizeLine)
            throw ParseError{400};
        std::string digits = trim(sizeLine->substr(0, sizeLine->find(';')));
        // Twelve hex digits stay below 2^48, so stoull cannot overflow. The character test also
        // keeps out signs and "0x", which stoull would accept.
        if (digits.empty() || digits.size() > 12 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw ParseError{400};
        size_t size = std::stoull(digits, nullptr, 16);
        if (size == 0)
            break;
        if (body.size() + size > maxBodyBytes)
            throw ParseError{413};
        if (!connection.need(size + 2))
            throw ParseError{400};
        body.append(connection.buffer, 0, size);
        if (connection.buffer.compare(size, 2, "\r\n") != 0)
            throw ParseError{400};
        connection.buffer.erase(0, size + 2);
    }
    // Trailer lines up to the empty line.
    for (;;) {
        auto line = readLine(connection, maxHeadBytes);
        if (!line)
            throw ParseError{400};
        if (line->empty())
            break;
    }
    return body;
}

// Reads the next request; nullopt when the peer closed the connection before starting one.
std::optional<HttpRequest> readRequest(Connection& connection)
{
    std::optional<std::string> requestLine;
    do { // a stray empty line before a request is allowed
        requestLine = readLine(connection, maxHeadBytes);
        if (!requestLine)
            return std::nullopt;
    } while (requestLine->empty());

    HttpRequest request;
    // The first and last space bound the target, and a space left inside it is refused below. "GET
    // /a HTTP/1.1" splits at 3 and 6; with a single space both positions are equal.
    size_t firstSpace = requestLine->find(' ');
    size_t lastSpace = requestLine->rfind(' ');
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        throw ParseError{400};
    request.method = requestLine->substr(0, firstSpace);
    request.target = requestLine->substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = requestLine->substr(lastSpace + 1);
    if (request.method.empty() || request.target.empty() || request.target.find(' ') != std::string::npos)
        throw ParseError{400};
    if (request.version.rfind("HTTP/1.", 0) != 0)
        throw ParseError{505};

    size_t headBytes = requestLine->size();
    for (;;) {
        auto line = readLine(connection, maxHeadBytes);
        if (!line)
            throw ParseError{400};
        if (line->empty())
            break;
        // readLine limits a single line; this running sum limits many short ones.
        headBytes += line->size();
        if (headBytes > maxHeadBytes)
            throw ParseError{431};
        if ((*line)[0] == ' ' || (*line)[0] == '\t')
            throw ParseError{400}; // folded header lines are obsolete
        size_t colon = line->find(':');
        // Blank space before the colon is refused: "Host : x" has it at 4, ahead of the colon at
        // 5. Where there is none, find_first_of returns npos, which is larger than a colon's
        // position.
        if (colon == std::string::npos || colon == 0 || line->find_first_of(" \t") < colon)
            throw ParseError{400};
        request.headers.emplace_back(line->substr(0, colon), trim(line->substr(colon + 1)));
    }

    // These point into request.headers, so no header line may be added or removed while they are
    // in use.
    const std::string* transferEncoding = request.header("Transfer-Encoding");
    const std::string* contentLength = request.header("Content-Length");
    bool chunked = transferEncoding && containsTokenIgnoreCase(*transferEncoding, "chunked");
    if (transferEncoding && !chunked)
        throw ParseError{501};

    const std::string* expect = request.header("Expect");
    bool hasBody = chunked || (contentLength && *contentLength != "0");
    // A client that sent this header holds its body back until told to go on. If bytes are already
    // buffered it did not wait, and the interim reply is left out.
    if (expect && equalsIgnoreCase(*expect, "100-continue") && hasBody && connection.buffer.empty())
        connection.writeAll("HTTP/1.1 100 Continue\r\n\r\n");

    if (chunked) {
        request.body = readChunkedBody(connection);
    } else if (contentLength) {
        for (const auto& [name, value] : request.headers)
            if (equalsIgnoreCase(name, "Content-Length") && value != *contentLength)
                throw ParseError{400};
        // Digits alone and at most twelve of them, so stoull meets no sign and cannot overflow.
        if (contentLength->empty() || contentLength->size() > 12 ||
            contentLength->find_first_not_of("0123456789") != std::string::npos)
            throw ParseError{400};
        size_t size = std::stoull(*contentLength);
        if (size > maxBodyBytes)
            throw ParseError{413};
        if (!connection.need(size))
            throw ParseError{400};
        request.body = connection.buffer.substr(0, size);
        connection.buffer.erase(0, size);
    }
    return request;
}

} // namespace

// `fd` must be a socket, as reading goes through recv, and it stays open for the caller to close.
// Requests already passed to `onRequest` stand even when a later one is malformed. The result is 0
// when the stream simply ended, otherwise the error status; a standard exception from the callback
// is caught here too and gives 400.
int readRequests(int fd, const std::function<void(HttpRequest&)>& onRequest)
{
    Connection connection(fd, nullptr);
    try {
        while (std::optional<HttpRequest> request = readRequest(connection))
            onRequest(*request);
    } catch (const ParseError& error) {
        return error.status;
    } catch (const std::exception&) {
        return 400;
    }
    return 0;
}

namespace {

bool wantsKeepAlive(const HttpRequest& request)
{
    const std::string* connectionHeader = request.header("Connection");
    if (request.version == "HTTP/1.0")
        return connectionHeader && containsTokenIgnoreCase(*connectionHeader, "keep-alive");
    return !(connectionHeader && containsTokenIgnoreCase(*connectionHeader, "close"));
}

// A client takes these replies as finished at the empty line, so body bytes would be read as the
// start of the next reply.
bool statusHasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

std::string responseHead(const HttpResponse& response, size_t contentLength, bool keepAlive, bool withLength)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    if (!response.header("Date"))
        head += "Date: " + httpDate(std::time(nullptr)) + "\r\n";
    if (!response.header("Server"))
        head += "Server: kwel-emulator\r\n";
    for (const auto& [name, value] : response.headers) {
        // The framing is the server's to state: a handler's own values could contradict what is
        // really sent or whether the connection stays open.
        if (equalsIgnoreCase(name, "Content-Length") || equalsIgnoreCase(name, "Connection"))
            continue;
        head += name + ": " + value + "\r\n";
    }
    if (withLength)
        head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// `count` bytes of the body from `offset`; a file body goes a piece at a time. False when the peer is gone or the
// file cannot be read (the connection then ends short of the announced length).
bool writeBody(Connection& connection, const HttpResponse& response, size_t offset, size_t count)
{
    if (!response.bodyFile) {
        // Clamped so that an offset past the end writes nothing and the subtraction cannot wrap
        // below zero.
        offset = std::min(offset, response.body.size());
        return connection.writeAll(response.body.data() + offset, std::min(count, response.body.size() - offset));
    }
    constexpr size_t pieceBytes = 256 * 1024;
    std::vector<char> piece(std::min(pieceBytes, count));
    const FileSlice& slice = *response.bodyFile;
    for (size_t done = 0; done < count;) {
        const size_t want = std::min(piece.size(), count - done);
        const ssize_t read = ::pread(*slice.descriptor, piece.data(), want,
                                     static_cast<off_t>(slice.offset + static_cast<long long>(offset + done)));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0 || !connection.writeAll(piece.data(), static_cast<size_t>(read)))
            return false;
        done += static_cast<size_t>(read);
    }
    return true;
}

// The callers stop serving the connection after this, so the head says close. After a parse error
// there is no telling where the next request would begin.
void sendError(Connection& connection, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = reasonPhrase(status) + "\n";
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    connection.writeAll(responseHead(response, response.body.size(), false, true) + response.body);
}

// A TCP connection to host:port; names under "localhost" are loopback, as for the clients. -1 on failure.
int connectTo(const std::string& host, int port)
{
    // ".localhost" is 10 characters, so "a.localhost" with 11 matches by its tail; the length test
    // keeps the start position from wrapping on shorter names.
    bool loopback = host == "localhost" || (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(loopback ? "127.0.0.1" : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
        fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd >= 0 && ::connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t count = ::send(fd, data, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

// Copies bytes both ways until either side closes or fails.
void relay(int client, int server)
{
    pollfd waiters[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char chunk[64 * 1024];
    for (;;) {
        int ready = ::poll(waiters, 2, idleTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error flags count too: recv then returns 0 or fails, which ends the
            // relay. The index 1 - i picks the opposite socket.
            if (!waiters[i].revents)
                continue;
            ssize_t count = ::recv(waiters[i].fd, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0 || !sendAll(waiters[1 - i].fd, chunk, static_cast<size_t>(count)))
                return;
        }
    }
}

} // namespace

HttpServer::HttpServer()
{
    // stop() writes to this pipe to get acceptLoop out of a poll that has no timeout.
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

HttpServer::~HttpServer()
{
    // Threads first: the accept loop still polls these descriptors, and a number closed early
    // could be reused under it.
    stop();
    for (auto& listener : listeners_)
        if (listener.fd >= 0)
            ::close(listener.fd);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

// Binds one role to the same port on all the addresses and returns that port. A failed bind closes
// the sockets made in the same attempt, so no partial set is kept. The handler moves into one
// shared object that connection threads may call at the same time, so it must bear concurrent
// calls.
int HttpServer::listen(const std::string& role, const std::vector<std::string>& addresses, int port, SSL_CTX* tls,
                       Handler handler)
{
    if (addresses.empty())
        throw std::invalid_argument("no address for " + role);
    auto sharedHandler = std::make_shared<Handler>(std::move(handler));
    // With port 0 the kernel picks a port for the first address; another program may hold that port on one of
    // the other addresses, so a clash means trying again with a new pick.
    const int attempts = port == 0 ? 50 : 1;
    std::string lastError;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<Listener> bound;
        int chosenPort = port;
        bool failed = false;
        for (const auto& address : addresses) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in socketAddress{};
            socketAddress.sin_family = AF_INET;
            socketAddress.sin_port = htons(static_cast<uint16_t>(chosenPort));
            if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
                ::close(fd);
                throw std::invalid_argument("not an IPv4 address: " + address);
            }
            if (::bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
                ::listen(fd, 128) != 0) {
                // Recorded before ::close, which may change errno.
                lastError = address + ":" + std::to_string(chosenPort) + ": " + std::strerror(errno);
                ::close(fd);
                failed = true;
                break;
            }
            if (chosenPort == 0) {
                socklen_t length = sizeof socketAddress;
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
                // With port 0 the first address learns its port here and the rest must bind the
                // same one: if the kernel gives 40123, the second address is tried at 40123.
                chosenPort = ntohs(socketAddress.sin_port);
            }
            bound.push_back(Listener{fd, role, address, chosenPort, tls, sharedHandler});
        }
        if (!failed) {
            for (auto& listener : bound)
                listeners_.push_back(std::move(listener));
            return chosenPort;
        }
        for (auto& listener : bound)
            ::close(listener.fd);
    }
    throw std::runtime_error("cannot listen for " + role + ": " + lastError);
}

void HttpServer::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second acceptor would be assigned over a running thread object, which terminates the
    // program.
    if (started_)
        return;
    started_ = true;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters. The flag is set and the acceptor joined first, so the worker list can no
// longer grow; then the sockets are shut down, which makes blocked reads and writes return; then
// the workers are joined. A later call returns at once. It must not be called from a handler,
// whose own thread it would try to join.
void HttpServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    stopped_.notify_all();
    char wake = 'x';
    [[maybe_unused]] ssize_t ignored = ::write(wakePipe_[1], &wake, 1);
    if (acceptor_.joinable())
        acceptor_.join();
    std::list<Worker> remaining;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& worker : workers_)
            if (!worker.done)
                ::shutdown(worker.fd, SHUT_RDWR);
        // Moved out so that the joins run without the lock, which a worker needs once more to mark
        // itself done. Splicing leaves the nodes where they are, so the workers' references hold.
        remaining.splice(remaining.end(), workers_);
    }
    for (auto& worker : remaining)
        if (worker.thread.joinable())
            worker.thread.join();
}

// True when the whole time passed, false as soon as stop() is called. The predicate also covers a
// stop that came before the wait, and wake-ups without cause.
bool HttpServer::pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopped_.wait_for(lock, duration, [this] { return stopping_; });
}

void HttpServer::reapFinishedWorkers()
{
    std::list<Worker> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Taken before the splice, after which `it` belongs to the other list.
            auto next = std::next(it);
            if (it->done)
                finished.splice(finished.end(), workers_, it);
            it = next;
        }
    }
    for (auto& worker : finished)
        worker.thread.join();
}

void HttpServer::acceptLoop()
{
    std::vector<pollfd> waiters;
    // Slot 0 is the wake pipe, so slot i holds listener i - 1.
    waiters.push_back({wakePipe_[0], POLLIN, 0});
    for (const auto& listener : listeners_)
        waiters.push_back({listener.fd, POLLIN, 0});
    for (;;) {
        // poll may leave old flags in place when a signal interrupts it, and those would be read
        // as new events.
        for (auto& waiter : waiters)
            waiter.revents = 0;
        int ready = ::poll(waiters.data(), waiters.size(), -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (waiters[0].revents)
            return;
        reapFinishedWorkers();
        for (size_t i = 1; i < waiters.size(); ++i) {
            if (!(waiters[i].revents & POLLIN))
                continue;
            const Listener& listener = listeners_[i - 1];
            int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                ::close(fd);
                continue;
            }
            // A list node keeps its address while others come and go, so the thread can hold a
            // reference to its own entry until it is joined.
            Worker& worker = workers_.emplace_back();
            worker.fd = fd;
            worker.thread = std::thread([this, &listener, fd, &worker] { serveConnection(listener, fd, worker); });
        }
    }
}

// Runs on the worker's thread for the life of one connection. The inner scope ends the Connection,
// and with it the TLS object, before the worker is marked done and the descriptor closed.
void HttpServer::serveConnection(const Listener& listener, int fd, Worker& worker)
{
    {
        Connection connection(fd, listener.tls);
        bool reset = false;
        if (connection.handshake()) {
            for (;;) {
                std::optional<HttpRequest> request;
                try {
                    request = readRequest(connection);
                } catch (const ParseError& error) {
                    sendError(connection, error.status);
                    break;
                } catch (const std::exception&) {
                    sendError(connection, 400);
                    break;
                }
                if (!request)
                    break;
                request->role = listener.role;
                request->localAddress = listener.address;
                request->localPort = listener.port;
                request->tls = listener.tls != nullptr;

                HttpResponse response;
                try {
                    response = (*listener.handler)(*request);
                } catch (const std::exception& error) {
                    // A throwing handler costs one request, not the connection: the 500 goes out
                    // as a normal reply, and keep-alive still holds.
                    response = HttpResponse{};
                    response.status = 500;
                    response.setHeader("Content-Type", "text/plain; charset=utf-8");
                    response.body = std::string("emulator error: ") + error.what() + "\n";
                }
                // A stop during the delay drops the reply, so shutdown does not wait it out.
                if (response.delay.count() > 0 && !pause(response.delay))
                    break;
                if (response.delivery == Delivery::CloseWithoutReply)
                    break;

                if (response.delivery == Delivery::Tunnel) {
                    // relay copies raw socket bytes, which would bypass the TLS layer, so a TLS
                    // listener answers 502.
                    int server = listener.tls ? -1 : connectTo(response.tunnelHost, response.tunnelPort);
                    if (server < 0) {
                        sendError(connection, 502);
                        break;
                    }
                    // The client may have sent its first tunnel bytes together with the request.
                    // They sit in the buffer, where relay does not look, and must follow the
                    // prefix.
                    std::string toServer = response.tunnelPrefix + connection.buffer;
                    connection.buffer.clear();
                    if (connection.writeAll(response.body) && sendAll(server, toServer.data(), toServer.size()))
                        relay(fd, server);
                    ::close(server);
                    break;
                }

                bool keepAlive = wantsKeepAlive(*request) && response.delivery == Delivery::Normal;
                bool noBody = statusHasNoBody(response.status);
                bool headOnly = noBody || request->method == "HEAD";
                const size_t size = noBody ? 0 : response.bodySize();
                // For a GET with a 1000-byte body, ShortBody announces 1100 and sends 1000,
                // CutBody with cutAfter 300 announces 1000 and sends 300, and ResetMidBody sends
                // 500. A normal HEAD reply announces 1000 and sends none.
                size_t announced = size;
                if (response.delivery == Delivery::ShortBody)
                    announced += 100;
                size_t sent = headOnly ? 0 : size;
                if (response.delivery == Delivery::CutBody)
                    sent = std::min(response.cutAfter, sent);
                else if (response.delivery == Delivery::ResetMidBody)
                    sent /= 2;
                if (response.delivery == Delivery::Trickle) {
                    // A little now and then restarts a client's idle timeout every time; tenths of a second
                    // keep a fast rate smooth.
                    const size_t ticks = std::min<size_t>(response.trickleRate, 10);
                    // Rate 1000 gives 10 ticks of 100 bytes, 100 ms apart; rate 4 gives 4 ticks of
                    // 1 byte, 250 ms apart.
                    const size_t piece = std::max<size_t>(response.trickleRate / ticks, 1);
                    bool open = connection.writeAll(responseHead(response, announced, false, !noBody));
                    // The pause comes before each piece, so the head goes out alone, and a stop or
                    // a failed write ends the loop.
                    for (size_t at = 0; open && at < sent; at += piece)
                        open = pause(std::chrono::milliseconds(1000 / ticks)) &&
                            writeBody(connection, response, at, std::min(piece, sent - at));
                    break;
                }
                const bool written = connection.writeAll(responseHead(response, announced, keepAlive, !noBody)) &&
                    writeBody(connection, response, 0, sent);
                if (response.delivery == Delivery::CutBody)
                    break;
                if (response.delivery == Delivery::ResetMidBody) {
                    reset = true;
                    break;
                }
                if (!written || !keepAlive)
                    break;
            }
        }
        // Has to run while the descriptor is open: the TLS goodbye goes through it, and the linger
        // setting takes effect at the ::close below.
        connection.close(reset);
    }
    {
        // Marked before the close: once closed the number may be reused, and stop() must not shut it down.
        std::lock_guard<std::mutex> lock(mutex_);
        worker.done = true;
    }
    ::close(fd);
}

} // namespace emulator
