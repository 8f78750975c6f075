#ifndef NBF_HTTP_CURLEASY_H
#define NBF_HTTP_CURLEASY_H

#include "http/iprocesscallback.h"

#include <memory>
#include <string>
#include <vector>

struct curl_slist;
class FileRW;
class Response;

enum Method {
    METHOD_NONE = 0,
    METHOD_GET = 1,
    METHOD_POST = 2,
    METHOD_PUT = 3,
    METHOD_DELETE = 4,
};

// What libcurl said during one transfer, for the request dump.
struct CurlEasyDebugData {
    // libcurl's informational text, appended as it arrives.
    std::string text;
    // The request header lines as sent, the request line included.
    std::vector<std::string> headers;
};

// The addresses of the last transfer.
struct CurlEasyInfo {
    std::string remoteIp;
    long long remotePort = 0;
    std::string localIp;
    long long localPort = 0;
};

// The libcurl side of one Request: keeps what the request configured and, for each attempt, borrows an
// easy handle from the pool, sets every option in a fixed order, runs the transfer into a Response and
// gives the handle back (or destroys it after any libcurl error). Used by one thread at a time; all
// callbacks run on that thread. TLS peer and host-name checks are always on.
class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    void setUrl(const std::string& url);
    // The line is name, a colon and value, no blank; a null part is left out. libcurl sends no header
    // for a line whose value is empty. False when the list cannot grow.
    bool addHeader(const char* name, const char* value);
    void setFollowLocation(bool follow);
    // Seconds; 0 leaves libcurl's default.
    void setTimeOut(int seconds);
    void setConnectTimeOut(int seconds);
    // host:port of an HTTP proxy; HttpConfig's external proxy takes precedence.
    void setInternalProxy(const std::string& hostPort);
    bool hasProxy() const;
    // The URL's host was replaced by an address: the name of the "host" header, when the request carries
    // one, is then put back for TLS and the connection goes to the address.
    void setIgnoreSSL(bool ignore);
    // The URL keeps its host name and the connection goes to `address`, or when that is empty to the
    // address that the resolver hook maps the host to.
    void setDnsHooked(bool hooked, const std::string& address = std::string());
    // `callback` is borrowed. Offset: bytes done before this request; total: the expected total, or 0.
    void setProcessBar(IProcessCallback* callback, bool isUpload, long long offset, long long total);
    // Bytes per second; negative leaves the transfer unlimited.
    void setSendSpeed(int bytesPerSecond);
    void setRecvSpeed(int bytesPerSecond);
    // Copies `size` bytes of `data`. With fileOnly, `data` is the path of a file that a PUT streams.
    void setMethodAndBody(Method method, const char* data, int size, bool fileOnly);

    Method getMethod() const { return m_method; }
    const CurlEasyDebugData& getDebugData() const { return m_debugData; }
    CurlEasyInfo getEasyInfo() const { return m_easyInfo; }
    // The body copy, or the path of a file-streamed PUT.
    const std::string& getBodyData() const { return m_body; }
    // Set by a failed transfer and kept through later successful ones.
    std::string getErrorString() const { return m_errorText; }

    // libcurl's code of the transfer, or of the option or set-up step that failed (the response then
    // keeps curl code -1).
    int perform(Response& response);

    // Cleans up every idle pooled handle. After the last transfer only.
    static void cleanup();

private:
    struct Callbacks;

    int performImpl(Response& response, void* handle);
    int setProxyOptions(void* handle);
    int setMethodAndBodyOptions(void* handle);
    // The URL libcurl gets and its CURLOPT_CONNECT_TO entry, if any.
    void resolveTarget(std::string& url, std::string& connectTo) const;
    std::string hostHeaderName() const;

    std::string m_url;
    curl_slist* m_headers;
    Method m_method;
    std::string m_body;
    int m_bodySize;
    bool m_fileOnly;
    std::unique_ptr<FileRW> m_uploadFile;
    bool m_followLocation;
    std::string m_errorText;
    char m_errorBuffer[256];
    long long m_timeOut;
    long long m_connectTimeOut;
    bool m_ignoreSSL;
    bool m_dnsHooked;
    std::string m_hookedAddress;
    std::string m_proxy;
    CurlEasyDebugData m_debugData;
    CurlEasyInfo m_easyInfo;
    IProcessCallback* m_callback;
    long long m_progressTotal;
    long long m_progressOffset;
    bool m_progressUpload;
    // The reply of the transfer under way, for the progress function; null between transfers.
    const Response* m_transferResponse = nullptr;
    int m_recvSpeed;
    int m_sendSpeed;
    curl_slist* m_connectTo;
};

#endif
