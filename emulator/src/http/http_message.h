#pragma once

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// One request as it came off the wire: the raw target and the header lines in the order they were sent.
struct HttpRequest {
    std::string role;         // the listener's role, for example "account"
    std::string localAddress; // the address the client connected to, for example "127.0.0.3"
    int localPort = 0;
    bool tls = false;
    std::string method;
    std::string target;  // raw request target, undecoded
    std::string version; // "HTTP/1.1"
    HeaderLines headers;
    std::string body; // de-chunked

    // The target up to "?", undecoded, and what follows "?".
    std::string path() const;
    std::string rawQuery() const;
    // First header line of that name (case-insensitive), or nullptr.
    const std::string* header(const std::string& name) const;
    std::string headerOr(const std::string& name, const std::string& fallback = {}) const;
    // Query parameters, percent-decoded ("+" reads as a space); a repeated key keeps its first value.
    std::map<std::string, std::string> queryParameters() const;
    // Cookies of every "Cookie" line; a repeated name keeps its first value.
    std::map<std::string, std::string> cookies() const;
};

// How the reply leaves the socket; everything but Normal is a fault that a test asked for.
enum class Delivery {
    Normal,
    CloseWithoutReply, // close the connection before writing anything
    ResetMidBody,      // send the head and half the body, then reset the connection
    ShortBody,         // announce a longer Content-Length than is sent, then close
    CutBody,           // send the head and the first `cutAfter` body bytes, then close
    Trickle,           // send the head, then the body `trickleRate` bytes a second, then close
    Tunnel,            // send `body` as it is, then relay bytes between the client and `tunnelTo`
};

// Bytes of an open file that a reply sends as they are read, so that a large object is never whole in
// memory. The descriptor closes with its last owner; the file may be unlinked meanwhile.
struct FileSlice {
    std::shared_ptr<const int> descriptor;
    long long offset = 0;
    long long length = 0;
};

// The slice [offset, offset + length) of the file at `path`, opened now; nullopt when it cannot be opened.
std::optional<FileSlice> openFileSlice(const std::string& path, long long offset, long long length);
// The slice's bytes; throws std::runtime_error when the file cannot be read.
std::string readFileSlice(const FileSlice& slice);

struct HttpResponse {
    int status = 200;
    HeaderLines headers; // Content-Length, Connection and Date are added when written
    std::string body;
    std::optional<FileSlice> bodyFile; // when set, the body (and `body` stays empty)
    Delivery delivery = Delivery::Normal;
    std::chrono::milliseconds delay{0}; // wait this long before answering
    size_t cutAfter = 0;                // CutBody
    size_t trickleRate = 1;             // Trickle: bytes a second
    std::string tunnelHost;             // Tunnel: the server to connect to; 502 when it cannot be reached
    int tunnelPort = 0;
    std::string tunnelPrefix; // Tunnel: sent to the server before the client's bytes

    void setHeader(const std::string& name, const std::string& value);
    const std::string* header(const std::string& name) const;
    size_t bodySize() const;
    // Reads a file body into `body`, for the faults that change the bytes.
    void loadBodyFile();
};

bool equalsIgnoreCase(const std::string& a, const std::string& b);
// Without the spaces and tabs at either end.
std::string trim(const std::string& text);
std::string percentDecode(const std::string& text, bool plusIsSpace);
// 0 to 15 for a hex digit of either case, -1 for any other character.
int hexValue(char c);
// Every byte but letters, digits and "-_.~" as "%XX" with upper-case hex.
std::string percentEncode(const std::string& text);
std::string reasonPhrase(int status);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") of `when`.
std::string httpDate(std::time_t when);

} // namespace emulator
