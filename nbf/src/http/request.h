#ifndef NBF_HTTP_REQUEST_H
#define NBF_HTTP_REQUEST_H

#include "http/curleasy.h"
#include "http/requestbody.h"
#include "http/resethost.h"
#include "http/response.h"
#include "utils/timestamp.h"

#include <functional>
#include <string>
#include <vector>

// What a request knows besides HTTP, copied into every dump.
struct ReqNonHttpInfo {
    std::string name;
    // The attempt number, 0 for the first.
    int retryTimes = 0;
    TimeStamp start;
    TimeStamp end;
    // Set by download and downloadBlock, never cleared.
    bool download = false;
    // Whether the last POST or PUT body was file content.
    bool fileUpload = false;
};

// One HTTP exchange: name, URL, headers, method and body, optionally a proxy and a progress callback.
// Runs with execute, download or downloadBlock; libcurl's connection and time-out failures come out as
// NuboHttpException, every other outcome in the Response. Used by one thread at a time; it can be run
// again (the next attempt keeps headers, method, body, proxy, callback and flags). Never copied.
class Request : public ResetHost {
public:
    // Transfer time-out 10800 s, connect time-out 10 s.
    explicit Request(const std::string& name);
    ~Request() override;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    Request& url(const std::string& url);
    // Scheme "://" host, without the port; empty when the URL has no scheme.
    std::string getServer() const;

    // Appends "name:value". Throws NuboException "curl addHeader return NULL" when the list cannot grow,
    // and a NuboException naming the header when the name or the value holds CR or LF.
    Request& addHeader(const char* name, const char* value);
    Request& addHeader(const char* name, const std::string& value);
    // "true" or "false".
    Request& addHeader(const char* name, bool value);
    // `callback` is borrowed. Offset: bytes done before this request (a resumed download's length);
    // total: the expected total, 0 when unknown.
    Request& addProcessBar(IProcessCallback* callback, bool isUpload, long long offset, long long total);
    // host:port of an HTTP proxy for this request; an external proxy of HttpConfig takes precedence.
    Request& setProxy(const std::string& hostPort);
    bool hasProxy() const;

    // Each copies the body bytes at once and replaces an earlier method and body.
    Request& get();
    Request& post(const RequestBody& body);
    // A file-only body streams the file it names.
    Request& put(const RequestBody& body);
    Request& del();
    Request& del(const RequestBody& body);

    // The URL's host was replaced by an address: the certificate is checked against the name of the
    // request's "host" header (the connection goes to the address).
    void setIgnoreSSL(bool ignore);
    // The connection goes to the address the resolver hook maps the URL's host to, or to `address` when
    // given: the hook's map is shared by every transfer, so an attempt that names its own target cannot be
    // sent to the address another thread mapped for the same host in the meantime.
    void setDnsHooked(bool hooked, const std::string& address = std::string());
    void setRetryTimes(int times);
    // The whole transfer's limit in seconds; address-list fetches and tests use short ones.
    void setTimeOut(int seconds);
    // The most bytes a reply's body may have (inflated, for gzip). Bodies read into memory (execute,
    // downloadBlock) are capped at DEFAULT_MEMORY_BODY_LIMIT unless a limit is set here; a download to a file
    // only when one is. Past it the transfer is aborted and its Response fails with CURLE_FILESIZE_EXCEEDED.
    void setBodyLimit(long long bytes);
    static const long long DEFAULT_MEMORY_BODY_LIMIT = 64LL << 20;

    // "GET", "POST", "PUT", "DEL", or "UNKNOWN" before a method is set.
    std::string getMethodName() const;

    // Performs once more, and only once, after libcurl's HTTP/2 framing error (code 16).
    Response execute();
    // Decides, for download(), what becomes of each reply's body; without a gate every body is appended.
    Request& setBodyGate(BodyGate gate);
    // `observer` (borrowed, may be null) follows what download() writes to its file: marked when the download
    // begins, rewound or restarted with the file when it is repeated.
    Request& setBodyObserver(BodyObserver* observer);
    // Appends the body to `path`, following redirects. A repeat after code 16 first cuts the file back to
    // the length it had (to nothing when the gate restarted it), so the failed attempt's bytes do not stay
    // in front.
    Response download(const std::string& path);
    // The same into the open file `descriptor` (borrowed, open for writing, never closed here), so that the
    // bytes reach the very file that the caller holds, whatever its path names meanwhile.
    Response download(int descriptor);
    Response downloadBlock();

    // A value that this request sends or was built from and that must never leave the program in the clear: a
    // password, the session id, a token, a secret key, a signature (never an access id, which stays readable).
    // Nothing on the wire changes: the values go with the request to its dump (ReqResDumper::DumpInfo), whose
    // handler masks them wherever they stand, and to whoever runs it. An empty value is not kept.
    Request& addSecretValue(const std::string& value);
    const std::vector<std::string>& secretValues() const { return m_secretValues; }

    ReqNonHttpInfo getNonHttpInfo() const { return m_info; }
    // libcurl's error text of the last failed transfer; kept through later successful ones.
    std::string getCurlError() const { return m_easy.getErrorString(); }

private:
    void executeImpl(Response& response);
    void handleResponseCode(int code, int status);
    Response executeInMemory();
    // download()'s two attempts: `open` makes each attempt's response over the file, `cut` cuts the file back
    // to a length before the repeat, `lengthBefore` is the file's length before the first.
    Response downloadInto(const std::function<Response()>& open, const std::function<bool(long long)>& cut,
                          long long lengthBefore);

    ReqNonHttpInfo m_info;
    CurlEasy m_easy;
    BodyGate m_bodyGate;
    BodyObserver* m_bodyObserver = nullptr;
    long long m_bodyLimit = 0;
    std::vector<std::string> m_secretValues;
};

#endif
