// Response bodies: the gzip inflation of a Response, fed as libcurl feeds it (header lines, then the body in
// pieces). A body that zlib itself does not inflate to the end of its first member must come out as libcurl's
// bad-content-encoding error with an empty body, never as content.

#include "fuzzsupport.h"

#include "http/response.h"

#include <curl/curl.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first member inflated by zlib, or false when it does not end inside `data`.
bool inflateFirstMember(const std::string& data, std::string& out)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 31) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<unsigned char> buffer(4096);
    int status = Z_OK;
    out.clear();
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_out != 0) {
            break; // the input ended before the member did
        }
        if (status == Z_BUF_ERROR) {
            status = Z_OK;
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

std::string gzip(const std::string& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

// Byte 0: bit 0 gzips the rest here (a valid stream to start from), bit 1 then cuts it after byte 1 / 256 of
// its length, bit 2 leaves the Content-Encoding header out. Byte 2: the size of the body's pieces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t flags = input.byte();
    const uint8_t cut = input.byte();
    const size_t piece = 1 + input.byte() * 16;
    std::string body = input.rest();
    if (flags & 1) {
        body = gzip(body);
        if (flags & 2) {
            body.resize(body.size() * cut / 256);
        }
    }
    const bool encoded = (flags & 4) == 0;

    Response response;
    std::vector<std::string> head = {"HTTP/1.1 200 OK\r\n", "Content-Type: application/json\r\n"};
    if (encoded) {
        head.push_back("Content-Encoding: gzip\r\n");
    }
    head.push_back("\r\n");
    for (const std::string& line : head) {
        FUZZ_CHECK(response.writeResponseHeader(line.data(), 1, line.size()) == line.size());
    }
    for (size_t offset = 0; offset < body.size(); offset += piece) {
        const size_t n = std::min(piece, body.size() - offset);
        FUZZ_CHECK(response.writeResponseData(body.data() + offset, 1, n) == n);
    }
    response.requestFinish(CURLE_OK, 200);

    std::string expected;
    if (!encoded || body.empty()) {
        FUZZ_CHECK(response.curlCode() == CURLE_OK && response.bodyString() == body);
    } else if (inflateFirstMember(body, expected)) {
        FUZZ_CHECK(response.curlCode() == CURLE_OK && response.isSuccessful());
        FUZZ_CHECK(response.bodyString() == expected);
    } else {
        FUZZ_CHECK(response.curlCode() == CURLE_BAD_CONTENT_ENCODING && !response.isSuccessful());
        FUZZ_CHECK(response.bodyString().empty());
    }
    return 0;
}
