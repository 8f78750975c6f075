// The emulator's HTTP/1.1 request parser over a socket that carries arbitrary bytes and then closes: no read
// past a buffer, and what it keeps of the requests never outgrows what was sent.

#include "fuzzsupport.h"

#include "http/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

size_t keptBytes(const emulator::HttpRequest& request)
{
    size_t n = request.method.size() + request.target.size() + request.version.size() + request.body.size();
    for (const auto& [name, value] : request.headers) {
        n += name.size() + value.size();
    }
    return n;
}

void readEverything(emulator::HttpRequest& request)
{
    request.path();
    request.rawQuery();
    request.headerOr("Host");
    for (const auto& [key, value] : request.queryParameters()) {
        FUZZ_CHECK(key.size() <= request.target.size() && value.size() <= request.target.size());
    }
    request.cookies();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int ends[2];
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    // The writer runs beside the parser, so that inputs beyond the socket's buffer still arrive whole.
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        ::shutdown(ends[1], SHUT_WR);
    });
    size_t kept = 0;
    const int status = emulator::readRequests(ends[0], [&](emulator::HttpRequest& request) {
        kept += keptBytes(request);
        FUZZ_CHECK(kept <= size);
        readEverything(request);
    });
    FUZZ_CHECK(status == 0 || (status >= 400 && status < 600));
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
