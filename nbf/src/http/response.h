#ifndef NBF_HTTP_RESPONSE_H
#define NBF_HTTP_RESPONSE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BodyObserver;
class FileRW;

// What a download does with the body of one reply, decided when the reply's head has arrived (each reply of
// a redirect chain anew). Append: after what the file holds; Restart: the file is emptied first; Discard: the
// body is dropped; Refuse: the transfer ends with libcurl's write error (23).
enum class BodyAction { Append, Restart, Discard, Refuse };
// Asked with the reply's status, its header lines (status line first) and the file's length at that moment.
using BodyGate = std::function<BodyAction(int status, const std::vector<std::string>& headers, long long fileLength)>;

// The result of one transfer: libcurl's code, the HTTP status, the response header lines as received,
// and the body, in memory or appended to a file. Belongs to one request on one thread.
// Moving hands an open download file over; a copy never shares it (the copy has no file).
class Response {
public:
    // In memory.
    Response();
    // Appends the body to `path` (opened "ab" here; a file that did not open fails the first body write,
    // which libcurl reports as its write error 23).
    explicit Response(const std::string& path);
    // Appends the body to the open file `descriptor`, through a duplicate of it: the caller keeps its own.
    static Response appendingTo(int descriptor);
    ~Response();
    Response(Response&& other) noexcept;
    Response& operator=(Response&& other) noexcept;
    Response(const Response& other);
    Response& operator=(const Response& other);

    // True while the download file is open, that is until the transfer finished.
    bool isFile() const { return m_file != nullptr; }
    // Caps the body at `limit` bytes (0, the default: no cap), counted as they arrive and, for a gzip reply,
    // once more inflated. Past the cap the transfer is aborted, the body dropped and the result is libcurl's
    // CURLE_FILESIZE_EXCEEDED (63), whatever the reply said of its length.
    void setBodyLimit(long long limit) { m_bodyLimit = limit; }
    long long bodyLimit() const { return m_bodyLimit; }
    // Whether the body went past its cap.
    bool bodyLimitExceeded() const { return m_bodyLimitExceeded; }
    // For a download file: `gate` (borrowed, may be null) decides about each reply's body.
    void setBodyGate(const BodyGate* gate) { m_gate = gate; }
    // For a download file: `observer` (borrowed, may be null) follows every byte written to it and every
    // restart.
    void setBodyObserver(BodyObserver* observer) { m_observer = observer; }
    // Whether a gate emptied the download file.
    bool restarted() const { return m_restarted; }
    const std::vector<std::string>& responseHeaders() const { return m_headers; }
    // Inflated when the reply it came with (the last of a redirect chain) said gzip, or its older name x-gzip;
    // empty for a file response.
    const std::string& bodyString() const { return m_body; }
    int httpCode() const { return static_cast<int>(m_httpCode); }
    // -1 until libcurl ran the transfer.
    int curlCode() const { return m_curlCode; }
    bool isSuccessful() const { return m_curlCode == 0 && m_httpCode >= 200 && m_httpCode < 300; }

    // Called by the transfer only, on the transferring thread.
    size_t writeResponseData(const char* data, size_t size, size_t count);
    size_t writeResponseHeader(const char* data, size_t size, size_t count);
    // Stores the codes, inflates a gzip body and closes the download file. A gzip body that does not
    // inflate whole turns the result into libcurl's bad-content-encoding error (61) with an empty body; one
    // that inflates past the cap into CURLE_FILESIZE_EXCEEDED (63), also with an empty body.
    void requestFinish(int curlCode, long long status);

    // -1 when `line` (n bytes, not NUL-terminated) is not the header `name` (compared whole: a longer name is
    // another header), 0 when its value begins with `value`, 1 otherwise; ASCII case-insensitive, never reading
    // past n.
    static int isHeaderEqual(const char* line, size_t n, const char* name, const char* value);

private:
    int m_curlCode;
    long long m_httpCode;
    std::string m_body;
    std::vector<std::string> m_headers;
    void decideBody();

    bool m_encodingDecided;
    bool m_gzip;
    std::unique_ptr<FileRW> m_file;
    const BodyGate* m_gate = nullptr;
    BodyObserver* m_observer = nullptr;
    // The current reply's status and the index of its status line in m_headers.
    int m_replyStatus = 0;
    size_t m_replyHeadStart = 0;
    bool m_bodyDecided = false;
    BodyAction m_bodyAction = BodyAction::Append;
    bool m_restarted = false;
    long long m_bodyLimit = 0;
    long long m_bodyBytes = 0;
    bool m_bodyLimitExceeded = false;
};

#endif
