/*
 * Collects one libcurl transfer. Header lines go through writeResponseHeader, which tracks the
 * current reply and, at the empty line ending its head, lets the gate choose what happens to the
 * body. Body bytes then go through writeResponseData into memory or the download file, and
 * requestFinish settles the result code, inflates a gzip body and closes the file. Both callbacks
 * return the number of bytes taken; libcurl aborts the transfer when that differs from what it
 * offered.
 */
#include "http/response.h"

#include "http/bodyobserver.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

#include <curl/curl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

Response::Response() : m_curlCode(-1), m_httpCode(0), m_encodingDecided(false), m_gzip(false)
{}

Response::Response(const std::string& path) : Response()
{
    m_file.reset(new FileRW(path));
    m_file->open(0x14);
}

Response Response::appendingTo(int descriptor)
{
    Response response;
    response.m_file.reset(new FileRW());
    response.m_file->openDuplicate(descriptor, 0x14);
    return response;
}

Response::~Response() = default;

Response::Response(Response&& other) noexcept = default;

Response& Response::operator=(Response&& other) noexcept = default;

// The file, gate and observer are left out, and the fields about the current reply start at their
// defaults: a copy carries a result, not a running transfer.
Response::Response(const Response& other)
    : m_curlCode(other.m_curlCode),
      m_httpCode(other.m_httpCode),
      m_body(other.m_body),
      m_headers(other.m_headers),
      m_encodingDecided(other.m_encodingDecided),
      m_gzip(other.m_gzip),
      m_restarted(other.m_restarted),
      m_bodyLimit(other.m_bodyLimit),
      m_bodyBytes(other.m_bodyBytes),
      m_bodyLimitExceeded(other.m_bodyLimitExceeded)
{}

Response& Response::operator=(const Response& other)
{
    if (this != &other) {
        m_curlCode = other.m_curlCode;
        m_httpCode = other.m_httpCode;
        m_body = other.m_body;
        m_headers = other.m_headers;
        m_encodingDecided = other.m_encodingDecided;
        m_gzip = other.m_gzip;
        m_restarted = other.m_restarted;
        m_bodyLimit = other.m_bodyLimit;
        m_bodyBytes = other.m_bodyBytes;
        m_bodyLimitExceeded = other.m_bodyLimitExceeded;
        // A target that was itself downloading gives up its file, and with it the borrowed gate
        // and observer.
        m_file.reset();
        m_gate = nullptr;
        m_observer = nullptr;
    }
    return *this;
}

size_t Response::writeResponseData(const char* data, size_t size, size_t count)
{
    const size_t n = size * count;
    if (m_bodyLimit > 0) {
        // Counted here, not from the reply's length: a chunked or endless body announces none.
        m_bodyBytes += static_cast<long long>(n);
        // With a cap of 10, chunks of 6 and 4 bytes pass, since 10 is not above it; one more byte
        // makes 11, and the returned 0 stops the transfer.
        if (m_bodyBytes > m_bodyLimit) {
            m_bodyLimitExceeded = true;
            return 0;
        }
    }
    if (m_file) {
        switch (m_bodyAction) {
        case BodyAction::Discard:
            // Claiming the bytes as taken lets the transfer run to its end without storing them.
            return n;
        case BodyAction::Refuse:
            return 0;
        default: {
            const int written = nubokit::writeFile(m_file.get(), data, n);
            // The observer gets just the bytes reported as written, so it stays in step with the
            // file even on a short write, whose smaller count then stops the transfer.
            if (m_observer && written > 0) {
                m_observer->append(data, static_cast<size_t>(written));
            }
            return static_cast<size_t>(written);
        }
        }
    }
    m_body.append(data, n);
    return n;
}

size_t Response::writeResponseHeader(const char* data, size_t size, size_t count)
{
    const size_t n = size * count;
    m_headers.emplace_back(data, n);
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) {
        // A new reply: an interim one, a redirect's or the final one.
        const std::string& line = m_headers.back();
        const size_t blank = line.find(' ');
        // For "HTTP/1.1 206 Partial Content" the blank is at index 8 and atoi reads 206, stopping
        // at the next blank. A status line without a blank gives 0.
        m_replyStatus = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        m_replyHeadStart = m_headers.size() - 1;
        m_bodyDecided = false;
        // The body delivered is the last reply's (libcurl drops those of redirects it follows): only its own
        // Content-Encoding says whether to inflate.
        m_encodingDecided = false;
        m_gzip = false;
    } else if (!m_bodyDecided && (m_headers.back() == "\r\n" || m_headers.back() == "\n")) {
        // Decided once per reply: trailer lines after a chunked body end with an empty line too.
        m_bodyDecided = true;
        decideBody();
    }
    if (!m_encodingDecided) {
        // The first Content-Encoding line settles the question for this reply: gzip or x-gzip sets
        // m_gzip, while "br" is judged 1 and leaves the body as received. Any other header gives
        // -1 and the search goes on.
        int judged = isHeaderEqual(data, n, "Content-Encoding", "gzip");
        if (judged > 0 && isHeaderEqual(data, n, "Content-Encoding", "x-gzip") == 0) {
            judged = 0; // the older name of the same coding
        }
        if (judged == 0) {
            m_gzip = true;
            m_encodingDecided = true;
        } else if (judged > 0) {
            m_encodingDecided = true;
        }
    }
    return n;
}

void Response::decideBody()
{
    // Without a file or a callable gate m_bodyAction stays as it is, which is Append unless a gate
    // has set it.
    if (!m_file || !m_gate || !*m_gate) {
        return;
    }
    FILE* handle = m_file->fileHandle();
    struct stat info;
    // Flushing first makes st_size include bytes still in the stdio buffer and keeps them from
    // reaching the file after a truncation. When the length cannot be learnt, the body is refused.
    if (!handle || std::fflush(handle) != 0 || fstat(fileno(handle), &info) != 0) {
        m_bodyAction = BodyAction::Refuse;
        return;
    }
    // Only the current reply's lines: after a redirect of 5 lines the next status line has index
    // 5, and the copy runs from there through the empty line just stored.
    const std::vector<std::string> head(m_headers.begin() + static_cast<long>(m_replyHeadStart), m_headers.end());
    m_bodyAction = (*m_gate)(m_replyStatus, head, static_cast<long long>(info.st_size));
    if (m_bodyAction == BodyAction::Restart) {
        // The file was opened for appending, so later writes go to its new end.
        if (ftruncate(fileno(handle), 0) != 0) {
            m_bodyAction = BodyAction::Refuse;
            return;
        }
        m_restarted = true;
        if (m_observer) {
            m_observer->restart();
        }
    }
}

void Response::requestFinish(int curlCode, long long status)
{
    m_curlCode = curlCode;
    m_httpCode = status;
    // A transfer stopped by the cap arrives with libcurl's write error, so the code is replaced by
    // the one that names the real cause.
    if (m_bodyLimitExceeded) {
        m_body.clear();
        m_curlCode = CURLE_FILESIZE_EXCEEDED;
    } else if (m_gzip && !m_body.empty()) {
        // Only a body held in memory gets here; a download file keeps its bytes as received.
        std::string inflated;
        const nubokit::GzipOutcome outcome =
            nubokit::inflateGzipMember(m_body, m_bodyLimit > 0 ? static_cast<size_t>(m_bodyLimit) : 0, &inflated);
        if (outcome == nubokit::GzipOutcome::Whole) {
            m_body.swap(inflated);
        } else {
            m_body.clear();
            if (outcome == nubokit::GzipOutcome::OverLimit) {
                m_bodyLimitExceeded = true;
                m_curlCode = CURLE_FILESIZE_EXCEEDED;
            } else if (m_curlCode == CURLE_OK) {
                // Replaces a success only: when the transfer itself failed, libcurl's code already
                // tells why the body is incomplete.
                m_curlCode = CURLE_BAD_CONTENT_ENCODING;
            }
        }
    }
    if (m_file) {
        // Bytes still buffered are lost when closing fails: the download did not reach the disk.
        if (!m_file->close() && m_curlCode == CURLE_OK) {
            m_curlCode = CURLE_WRITE_ERROR;
        }
        m_file.reset();
    }
}

int Response::isHeaderEqual(const char* line, size_t n, const char* name, const char* value)
{
    size_t i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    const size_t nameLength = std::strlen(name);
    // The length is tested first, so the comparison stays inside the n bytes of a line that has no
    // terminator.
    if (i + nameLength > n || !nubokit::isEqualsIgnoreCase(line + i, name, nameLength)) {
        return -1;
    }
    i += nameLength;
    // The whole name: "Content-Encoding-X" is another header.
    if (i < n && line[i] != ':' && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
        return -1;
    }
    while (i < n && line[i] == ':') {
        ++i;
    }
    while (i < n && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    const size_t valueLength = std::strlen(value);
    if (i + valueLength > n) {
        return 1;
    }
    // Only the beginning of the value counts: "gzip\r\n" and "gzip, br" both match "gzip".
    return nubokit::isEqualsIgnoreCase(line + i, value, valueLength) ? 0 : 1;
}
