/*
 * Plays a scripted HTTP server for tests. One thread accepts connections and gives each a thread
 * of its own, which gathers bytes until a request is complete, records it, asks the handler for a
 * reply and lets the reply's behaviour decide what goes on the wire and whether the connection
 * lives on. The mutex guards the recorded exchanges, the connection count, the open descriptors
 * and the stop flag. Shutdown first wakes the blocked threads through their sockets, then joins
 * the accepting thread, then the serving ones. A separate class holds a bound port that refuses
 * connections.
 */
#include "support/faultserver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    // The size check comes first because std::equal walks b for as long as a lasts. The casts
    // matter because tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool sendAll(int fd, const std::string& data)
{
    // send() may take only part of the data, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end the
    // test process.
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Appends what the peer sends next; false at its end of stream or an error.
bool receiveMore(int fd, std::string& buffer)
{
    char chunk[65536];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

// Holds the connection open, dropping what arrives, until the peer closes it or the destructor
// shuts the socket down.
void waitForPeerToClose(int fd)
{
    std::string ignored;
    while (receiveMore(fd, ignored)) {
        ignored.clear();
    }
}

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Builds one HTTP/2 frame: a 9-byte head (24-bit length, type, flags, 32-bit stream number, all
// big-endian), then the payload. A payload of 16384 bytes, 0x4000, gives the length bytes 00 40
// 00.
std::string frame(unsigned char type, unsigned char flags, unsigned stream, const std::string& payload)
{
    std::string bytes;
    const size_t length = payload.size();
    bytes += static_cast<char>((length >> 16) & 0xFF);
    bytes += static_cast<char>((length >> 8) & 0xFF);
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(type);
    bytes += static_cast<char>(flags);
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((stream >> shift) & 0xFF);
    }
    return bytes + payload;
}

// Switches the connection to HTTP/2, answers stream 1 with 200 and `body` (without ending the stream),
// and once the client has acknowledged a PING sent after them (so it has taken the body in), sends a
// GOAWAY that names no stream as processed.
void goAwayAfterBody(int fd, std::string& buffer, const std::string& body)
{
    // The 101 reply ends HTTP/1.1 on this connection; everything after it is frames, beginning
    // with the server's SETTINGS, here an empty one.
    sendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n");
    std::string out = frame(4, 0, 0, "");
    out += frame(1, 4, 1, std::string(1, '\x88')); // HEADERS, END_HEADERS, ":status: 200" from the static table
    // 16384 bytes is the largest frame payload a peer must accept by default, so a body of 20000
    // bytes goes out as frames of 16384 and 3616. None carries END_STREAM, so the client still
    // waits for more when the GOAWAY comes.
    for (size_t offset = 0; offset < body.size(); offset += 16384) {
        out += frame(0, 0, 1, body.substr(offset, 16384));
    }
    out += frame(6, 0, 0, std::string(8, '\x07'));
    sendAll(fd, out);
    const std::string preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    // The client opens with a fixed preface that is not a frame. It has to be removed first, or
    // the frame lengths below would be read from the wrong bytes.
    while (buffer.size() < preface.size()) {
        if (!receiveMore(fd, buffer)) {
            return;
        }
    }
    buffer.erase(0, preface.size());
    for (;;) {
        while (buffer.size() < 9) {
            if (!receiveMore(fd, buffer)) {
                return;
            }
        }
        // The first three bytes give the payload length, and the whole frame must be in the buffer
        // before it can be dropped.
        const size_t length = (static_cast<unsigned char>(buffer[0]) << 16) |
            (static_cast<unsigned char>(buffer[1]) << 8) | static_cast<unsigned char>(buffer[2]);
        while (buffer.size() < 9 + length) {
            if (!receiveMore(fd, buffer)) {
                return;
            }
        }
        // The ACK flag alone is not enough, since the client also acknowledges the SETTINGS frame
        // with it; the type must be PING too.
        const bool pingAck = buffer[3] == 6 && (buffer[4] & 1) != 0;
        buffer.erase(0, 9 + length);
        if (pingAck) {
            break;
        }
    }
    // The payload is a last-stream number of 0 and an error code of 0, which leaves stream 1
    // unprocessed although its body has arrived.
    sendAll(fd, frame(7, 0, 0, std::string(8, '\0')));
    waitForPeerToClose(fd);
}

} // namespace

std::string Exchange::header(const std::string& name) const
{
    for (const auto& header : headers) {
        if (equalsIgnoreCase(header.first, name)) {
            return header.second;
        }
    }
    return std::string();
}

// Tells a header sent with an empty value from a missing one, which header() cannot.
bool Exchange::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const std::pair<std::string, std::string>& header) {
        return equalsIgnoreCase(header.first, name);
    });
}

FaultServer::FaultServer(Handler handler, const std::string& address)
    : m_handler(std::move(handler)), m_address(address)
{
    // The port stays 0 in the zeroed address, so the kernel picks a free one and getsockname()
    // reads it back. On failure the test is marked as failed, the port stays 0 and no thread
    // starts, which the destructor allows for.
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    socklen_t length = sizeof socketAddress;
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        listen(m_listenFd, 128) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
        ADD_FAILURE() << "fault server cannot listen: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(socketAddress.sin_port);
    m_acceptThread = std::thread(&FaultServer::acceptLoop, this);
}

FaultServer::~FaultServer()
{
    {
        // Under the lock, a new connection is either already in m_openFds and shut down here, or
        // acceptLoop() sees m_stopping and closes it. The lock must be released before the joins,
        // because serve() takes it on its way out.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (int fd : m_openFds) {
            shutdown(fd, SHUT_RDWR);
        }
    }
    if (m_listenFd >= 0) {
        // Wakes accept4() with an error, which ends acceptLoop(). The descriptor itself is closed
        // only after the joins, so its number cannot be reused while a thread still works with it.
        shutdown(m_listenFd, SHUT_RDWR);
    }
    // Only the accepting thread adds to m_threads, so it must be finished before that list is
    // walked.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
    }
}

std::string FaultServer::url(const std::string& path) const
{
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::vector<Exchange> FaultServer::exchanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exchanges;
}

int FaultServer::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

FaultServer::Reply FaultServer::reply(int status, const std::string& body,
                                      std::vector<std::pair<std::string, std::string>> headers)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = std::move(headers);
    return reply;
}

// The status stays 200 and the headers empty, so ShortBody and ResetMidBody begin like a normal
// successful reply.
FaultServer::Reply FaultServer::fault(Behaviour behaviour, const std::string& body)
{
    Reply reply;
    reply.behaviour = behaviour;
    reply.body = body;
    return reply;
}

void FaultServer::acceptLoop()
{
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client that left before being accepted concerns one attempt
            // only; other errors, such as the one after shutdown, end the loop.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            close(fd);
            return;
        }
        m_openFds.push_back(fd);
        m_threads.emplace_back(&FaultServer::serve, this, fd, ++m_connections);
    }
}

void FaultServer::serve(int fd, int connection)
{
    std::string buffer;
    bool keepOpen = true;
    while (keepOpen) {
        // Bytes left over from the previous request are parsed first, without another read that
        // might block. End of stream with an empty buffer is the normal end of a kept-alive
        // connection.
        if (buffer.empty() && !receiveMore(fd, buffer)) {
            break;
        }
        Exchange exchange;
        exchange.connection = connection;
        // A SOCKS handshake begins with its version number as a raw byte, which cannot start an
        // HTTP method.
        if (buffer[0] == 4 || buffer[0] == 5) {
            // A SOCKS handshake: record its bytes and refuse by closing.
            exchange.method = buffer[0] == 4 ? "SOCKS4" : "SOCKS5";
            exchange.body = buffer;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exchanges.push_back(exchange);
            break;
        }
        size_t headerEnd = std::string::npos;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!receiveMore(fd, buffer)) {
                keepOpen = false;
                break;
            }
        }
        if (!keepOpen) {
            break;
        }
        size_t lineEnd = buffer.find("\r\n");
        const std::string requestLine = buffer.substr(0, lineEnd);
        const size_t firstSpace = requestLine.find(' ');
        const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        exchange.method = requestLine.substr(0, firstSpace);
        exchange.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // lineEnd stands on the line break before the next header. For "GET / HTTP/1.1", "Host: a"
        // and the blank line it starts at 14 with headerEnd at 23; the one pass reads 7 bytes from
        // 16 and moves lineEnd to 23, which ends the loop.
        while (lineEnd < headerEnd) {
            const size_t next = buffer.find("\r\n", lineEnd + 2);
            const std::string line = buffer.substr(lineEnd + 2, next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t valueStart = colon + 1;
                while (valueStart < line.size() && line[valueStart] == ' ') {
                    ++valueStart;
                }
                exchange.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
            }
            lineEnd = next;
        }
        buffer.erase(0, headerEnd + 4);
        // A client that sends this header holds its body back until it gets the interim reply, so
        // the answer must precede the body read.
        if (equalsIgnoreCase(exchange.header("Expect"), "100-continue")) {
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        // A missing header gives an empty string and so 0, meaning no body. If the peer closes
        // early, the body is recorded as far as it came.
        const size_t contentLength = std::strtoul(exchange.header("Content-Length").c_str(), nullptr, 10);
        while (buffer.size() < contentLength) {
            if (!receiveMore(fd, buffer)) {
                break;
            }
        }
        exchange.body = buffer.substr(0, contentLength);
        buffer.erase(0, std::min(contentLength, buffer.size()));
        {
            // Recording comes before the reply so that a client holding its answer finds the
            // request in exchanges(). The scope releases the lock before the handler runs.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exchanges.push_back(exchange);
        }
        // The handler runs on the connection's thread without the lock: it may call exchanges(),
        // but with several connections it can run concurrently and must guard its own state.
        const Reply reply = m_handler ? m_handler(exchange) : Reply();
        if (equalsIgnoreCase(exchange.header("Connection"), "close")) {
            keepOpen = false;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        bool hasLength = false;
        for (const auto& header : reply.headers) {
            head += header.first + ": " + header.second + "\r\n";
            hasLength = hasLength || equalsIgnoreCase(header.first, "Content-Length") ||
                equalsIgnoreCase(header.first, "Transfer-Encoding");
            if (equalsIgnoreCase(header.first, "Connection") && equalsIgnoreCase(header.second, "close")) {
                keepOpen = false;
            }
        }
        switch (reply.behaviour) {
        case Behaviour::Reply:
            if (!hasLength) {
                head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            }
            // sendAll() stands first because && would otherwise skip the reply when the connection
            // is to close.
            keepOpen = sendAll(fd, head + "\r\n" + reply.body) && keepOpen;
            break;
        case Behaviour::Stall:
            waitForPeerToClose(fd);
            keepOpen = false;
            break;
        case Behaviour::ShortBody:
            // A 3-byte body is announced as 103 bytes; the close then cuts the reply off.
            head += "Content-Length: " + std::to_string(reply.body.size() + 100) + "\r\n";
            sendAll(fd, head + "\r\n" + reply.body);
            keepOpen = false;
            break;
        case Behaviour::ResetMidBody: {
            head += "Content-Length: 1048576\r\n";
            sendAll(fd, head + "\r\n" + reply.body);
            // Lingering for zero seconds makes the close() at the end send a reset instead of an
            // orderly end of stream.
            const linger reset{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            keepOpen = false;
            break;
        }
        case Behaviour::CloseWithoutReply:
            keepOpen = false;
            break;
        case Behaviour::Http2GoAway:
            goAwayAfterBody(fd, buffer, reply.body);
            keepOpen = false;
            break;
        }
    }
    // Removal and close happen under one lock, so the destructor never shuts down a number that
    // has since been given to another socket.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    close(fd);
}

RefusedPort::RefusedPort()
{
    // Without listen() the kernel refuses each connection attempt, while the bound socket keeps
    // the port reserved until the destructor closes it.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof socketAddress;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
        ADD_FAILURE() << "cannot reserve a port: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(socketAddress.sin_port);
}

RefusedPort::~RefusedPort()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

std::string RefusedPort::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace testsupport
