/*
 * Runs HTTP transfers through libcurl, one at a time per object. The setters only store values;
 * perform() takes a handle for the URL's host from the shared pool, or makes one, and
 * performImpl() turns the stored values into options, runs the transfer and lets the Response
 * settle the final code. During the transfer libcurl calls back: body and headers go to the
 * Response, debug text and progress to this object. Several options hold plain pointers into this
 * object, so it has to stay alive and unchanged until perform() returns.
 */
#include "http/curleasy.h"

#include "dns/dnshook.h"
#include "dns/ipaddress.h"
#include "http/easyhandlerpool.h"
#include "http/httpconfig.h"
#include "http/resethost.h"
#include "http/response.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <sys/stat.h>

#include <cstring>
#include <sstream>

namespace {

// Frees OpenSSL's per-thread state when a thread that ran transfers ends. A thread_local rather than a
// QThreadStorage: Qt never deletes the main thread's entry.
class OpenSSlThreadStopHandler {
public:
    ~OpenSSlThreadStopHandler() { OPENSSL_thread_stop(); }
    void touch() {}
};

// A function-local thread_local is constructed when control first reaches it on a thread. Calling
// this at the start of perform() therefore registers the destructor on each thread that transfers,
// and on no other.
void initCurThreadOpenSSLThreadStopHandler()
{
    static thread_local OpenSSlThreadStopHandler s_cur_thread_openssl_stop_handler;
    s_cur_thread_openssl_stop_handler.touch();
}

EasyHandlerPool* const g_pEashHandlerPool = &EasyHandlerPool::instance();

const long MAX_REDIRECTS = 10;
const long RECEIVE_BUFFER_SIZE = 100 * 1024;

// Gives the transfer a URL with the host name put back, so that the certificate is checked against it.
class UrlRewrite : public ResetHost {
public:
    explicit UrlRewrite(const std::string& url) { setUrl(url); }
};

bool startsWithHttps(const std::string& url)
{
    return url.size() >= 8 && nubokit::isEqualsIgnoreCase(url.substr(0, 8), "https://");
}

} // namespace

struct CurlEasy::Callbacks {
    // libcurl compares the returned count with what it offered. A smaller one, such as the 0 for a
    // null Response, ends the transfer with a write error, which is how a Response can stop a body
    // it does not want.
    static size_t writeDataFunction(char* data, size_t size, size_t count, void* userdata)
    {
        return userdata ? static_cast<Response*>(userdata)->writeResponseData(data, size, count) : 0;
    }

    static size_t headerFunction(char* data, size_t size, size_t count, void* userdata)
    {
        return userdata ? static_cast<Response*>(userdata)->writeResponseHeader(data, size, count) : 0;
    }

    // Called because performImpl() turns CURLOPT_VERBOSE on. Informational text and outgoing
    // headers are kept; reply headers and body data fall through unused.
    static int debugFunction(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
    {
        CurlEasyDebugData* debug = static_cast<CurlEasyDebugData*>(userdata);
        if (!debug || !data) {
            return 0;
        }
        if (type == CURLINFO_TEXT) {
            // libcurl's text is not NUL-terminated: never read past `size`.
            const void* nul = std::memchr(data, '\0', size);
            debug->text.append(data, nul ? static_cast<const char*>(nul) - data : size);
        } else if (type == CURLINFO_HEADER_OUT) {
            size_t start = 0;
            bool inLine = false;
            // Cuts the header block into runs of printable bytes. "GET / HTTP/1.1\r\nHost:
            // a\r\n\r\n" gives two entries: each CR closes a run, and the LF and the final blank
            // line add nothing.
            for (size_t i = 0; i < size; ++i) {
                const unsigned char c = static_cast<unsigned char>(data[i]);
                if (c == 0) {
                    return 0;
                }
                const bool printable = c >= 0x20 && c <= 0x7F;
                if (printable && !inLine) {
                    start = i;
                    inLine = true;
                } else if (!printable && inLine) {
                    debug->headers.emplace_back(data + start, i - start);
                    inLine = false;
                }
            }
        }
        return 0;
    }

    static int xferInfoFunction(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        CurlEasy* easy = static_cast<CurlEasy*>(userdata);
        IProcessCallback* callback = easy->m_callback;
        // A non-zero return makes libcurl abort the transfer. It calls this function also while no
        // data moves, so a cancel takes effect on a stalled connection too.
        if (callback->isCanceled()) {
            return -1;
        }
        // A reply that started the file afresh carries the whole object: what was held before is gone.
        const Response* response = easy->m_transferResponse;
        const long long offset = response && response->restarted() ? 0 : easy->m_progressOffset;
        // With 1000 bytes held, an expected total of 5000 and 200 received, the report is 1200 of
        // 5000; after a restarted reply it is 200 of 5000. With no expected total, libcurl's
        // dltotal serves instead. That counts this reply alone, so the offset is added to it: 1000
        // + 4000 = 5000. While neither total is known, a download reports nothing.
        if (easy->m_progressUpload) {
            callback->onProcess(static_cast<double>(easy->m_progressTotal), static_cast<double>(offset + ulnow));
        } else if (easy->m_progressTotal != 0) {
            callback->onProcess(static_cast<double>(easy->m_progressTotal), static_cast<double>(offset + dlnow));
        } else if (dltotal != 0) {
            callback->onProcess(static_cast<double>(offset + dltotal), static_cast<double>(offset + dlnow));
        }
        return 0;
    }

    // libcurl's own reader would take a read error for the end of the file and send a short body.
    static size_t readFunction(char* buffer, size_t size, size_t count, void* userdata)
    {
        FILE* file = static_cast<FILE*>(userdata);
        const size_t read = std::fread(buffer, size, count, file);
        // Bytes read before an error are still handed on; the abort comes when a call yields
        // nothing and the stream's error flag is set. A plain 0 means end of file to libcurl.
        if (read == 0 && std::ferror(file)) {
            return CURL_READFUNC_ABORT;
        }
        return read;
    }
};

CurlEasy::CurlEasy()
    : m_headers(nullptr),
      m_method(METHOD_NONE),
      m_bodySize(0),
      m_fileOnly(false),
      m_uploadFile(new FileRW),
      m_followLocation(false),
      m_timeOut(0),
      m_connectTimeOut(0),
      m_ignoreSSL(false),
      m_dnsHooked(false),
      m_callback(nullptr),
      m_progressTotal(0),
      m_progressOffset(0),
      m_progressUpload(false),
      m_recvSpeed(-1),
      m_sendSpeed(-1),
      m_connectTo(nullptr)
{
    m_errorBuffer[0] = '\0';
}

CurlEasy::~CurlEasy()
{
    // perform() has reset or destroyed the handle that used these lists, so nothing refers to them
    // any more. Both calls accept null.
    curl_slist_free_all(m_headers);
    curl_slist_free_all(m_connectTo);
}

void CurlEasy::setUrl(const std::string& url)
{
    m_url = url;
}

bool CurlEasy::addHeader(const char* name, const char* value)
{
    std::string line;
    if (name) {
        line += name;
    }
    line += ':';
    if (value) {
        line += value;
    }
    // libcurl copies the line and returns null on failure without touching the old list. Assigning
    // only after the test keeps the earlier headers usable and still owned. Name "Host" and value
    // "a.example" make the line "Host:a.example", the form that hostHeaderName() searches for.
    curl_slist* extended = curl_slist_append(m_headers, line.c_str());
    if (!extended) {
        return false;
    }
    m_headers = extended;
    return true;
}

void CurlEasy::setFollowLocation(bool follow)
{
    m_followLocation = follow;
}

void CurlEasy::setTimeOut(int seconds)
{
    m_timeOut = seconds;
}

void CurlEasy::setConnectTimeOut(int seconds)
{
    m_connectTimeOut = seconds;
}

void CurlEasy::setInternalProxy(const std::string& hostPort)
{
    m_proxy = hostPort;
}

bool CurlEasy::hasProxy() const
{
    return HttpConfig::hasNuboExtProxy() || !m_proxy.empty();
}

void CurlEasy::setIgnoreSSL(bool ignore)
{
    m_ignoreSSL = ignore;
}

void CurlEasy::setDnsHooked(bool hooked, const std::string& address)
{
    m_dnsHooked = hooked;
    m_hookedAddress = hooked ? address : std::string();
}

void CurlEasy::setProcessBar(IProcessCallback* callback, bool isUpload, long long offset, long long total)
{
    m_callback = callback;
    m_progressUpload = isUpload;
    m_progressOffset = offset;
    m_progressTotal = total;
}

void CurlEasy::setSendSpeed(int bytesPerSecond)
{
    m_sendSpeed = bytesPerSecond;
}

void CurlEasy::setRecvSpeed(int bytesPerSecond)
{
    m_recvSpeed = bytesPerSecond;
}

void CurlEasy::setMethodAndBody(Method method, const char* data, int size, bool fileOnly)
{
    m_method = method;
    // A copy is needed because the caller's buffer may be gone before perform(), and a repeated
    // attempt sends it again. With fileOnly, `size` is the length of the path, not of the file.
    m_body = data && size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
    m_bodySize = size;
    m_fileOnly = fileOnly;
}

void CurlEasy::cleanup()
{
    g_pEashHandlerPool->clear();
}

int CurlEasy::perform(Response& response)
{
    initCurThreadOpenSSLThreadStopHandler();
    // Taken from the stored URL, before resolveTarget() may exchange its host. The same key serves
    // get() and put(), so a handle returns to the place where the next transfer to this host looks
    // for it.
    const std::string key = ResetHost::getHostFromUrl(m_url);
    CURL* handle = g_pEashHandlerPool->get(key);
    if (handle) {
        // A reset clears the options but keeps open connections, TLS sessions and the DNS cache,
        // which is the gain from pooling. performImpl() relies on it: an option it leaves unset
        // has libcurl's default, not the previous transfer's value.
        curl_easy_reset(handle);
    } else {
        handle = curl_easy_init();
        if (!handle) {
            return CURLE_FAILED_INIT;
        }
    }
    const int code = performImpl(response, handle);
    if (code == CURLE_OK) {
        // An idle handle must not point into this object (error buffer, debug data, lists): a later
        // clean-up that closes its connections would call back into freed memory.
        curl_easy_reset(handle);
        // When the pool does not take the handle, it still belongs to this method and is destroyed
        // below, just as after a failure.
        if (g_pEashHandlerPool->put(key, handle)) {
            return code;
        }
    }
    curl_easy_cleanup(handle);
    return code;
}

int CurlEasy::performImpl(Response& response, void* handle)
{
    CURLcode code = CURLE_OK;
    // The first failure sticks and turns the later calls into no-ops, so a run of options needs
    // one test at its end. curl_easy_setopt() is variadic and converts nothing, hence the exact
    // long and curl_off_t types at the calls.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, option, value);
        }
    };

    set(CURLOPT_FOLLOWLOCATION, m_followLocation ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A transfer that began over TLS never goes on in the clear.
    set(CURLOPT_REDIR_PROTOCOLS_STR, startsWithHttps(m_url) ? "https" : "http,https");
    if (m_recvSpeed >= 0) {
        set(CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(m_recvSpeed));
    }
    if (m_sendSpeed >= 0) {
        set(CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(m_sendSpeed));
    }
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    if (m_timeOut != 0) {
        set(CURLOPT_TIMEOUT, static_cast<long>(m_timeOut));
    }
    if (m_connectTimeOut != 0) {
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeOut));
    }
    // Tested here because the next two steps assign to `code` directly and would overwrite an
    // earlier failure.
    if (code != CURLE_OK) {
        return code;
    }
    if ((code = static_cast<CURLcode>(setProxyOptions(handle))) != CURLE_OK) {
        return code;
    }
    if ((code = static_cast<CURLcode>(setMethodAndBodyOptions(handle))) != CURLE_OK) {
        return code;
    }
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2_0));
    // For timeouts to work on threads other than the main one, signals stay off.
    set(CURLOPT_NOSIGNAL, 1L);
    // A proxy's answer to CONNECT is not the server's reply: its status and headers stay out of the response.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl's 16 KiB receive buffer costs a download about a fifth of its speed; the curl tool's size.
    set(CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_SIZE);

    // Locals are enough for these strings, as libcurl copies string options. It does not copy
    // lists, so the connect-to entry is kept in a member until after the transfer.
    std::string url;
    std::string connectTo;
    resolveTarget(url, connectTo);
    set(CURLOPT_URL, url.c_str());
    curl_slist_free_all(m_connectTo);
    m_connectTo = nullptr;
    if (!connectTo.empty()) {
        m_connectTo = curl_slist_append(nullptr, connectTo.c_str());
        if (!m_connectTo) {
            return code == CURLE_OK ? CURLE_OUT_OF_MEMORY : code;
        }
        set(CURLOPT_CONNECT_TO, m_connectTo);
    }
    if (m_headers) {
        set(CURLOPT_HTTPHEADER, m_headers);
    }
    const std::string caFile = HttpConfig::getCaFile();
    // Without a configured file, libcurl's default certificate store stays in use.
    if (!caFile.empty()) {
        set(CURLOPT_CAINFO, caFile.c_str());
    }
    // The DNS cache survives the reset of a pooled handle. Zero keeps an older lookup from being
    // used after the hook's mapping has changed.
    if (m_dnsHooked) {
        set(CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    }
    set(CURLOPT_WRITEFUNCTION, &Callbacks::writeDataFunction);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&response));
    set(CURLOPT_HEADERFUNCTION, &Callbacks::headerFunction);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&response));
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_DEBUGFUNCTION, &Callbacks::debugFunction);
    set(CURLOPT_DEBUGDATA, static_cast<void*>(&m_debugData));
    if (code != CURLE_OK) {
        return code;
    }
    // Each attempt starts its own dump; otherwise a repeated request would show the lines of the
    // one before.
    m_debugData.text.clear();
    m_debugData.headers.clear();
    // libcurl has progress calls switched off by default, so CURLOPT_NOPROGRESS must be 0 or
    // neither progress nor a cancel would get through. The function is installed only with a
    // callback present, which is why it uses m_callback without a null test.
    if (m_callback) {
        set(CURLOPT_XFERINFOFUNCTION, &Callbacks::xferInfoFunction);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
        set(CURLOPT_NOPROGRESS, 0L);
        if (code != CURLE_OK) {
            return code;
        }
    }

    // Emptied so that an earlier attempt's text cannot pass for this one's; if libcurl writes
    // nothing, the general text for the code is used.
    m_errorBuffer[0] = '\0';
    m_transferResponse = &response;
    code = curl_easy_perform(handle);
    m_transferResponse = nullptr;
    if (code != CURLE_OK) {
        m_errorText = m_errorBuffer[0] != '\0' ? std::string(m_errorBuffer) : std::string(curl_easy_strerror(code));
    }
    // Stays 0 when no reply arrived; after redirects it is the status of the last reply.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char* remoteIp = nullptr;
    char* localIp = nullptr;
    long remotePort = 0;
    long localPort = 0;
    curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &remoteIp);
    curl_easy_getinfo(handle, CURLINFO_PRIMARY_PORT, &remotePort);
    curl_easy_getinfo(handle, CURLINFO_LOCAL_IP, &localIp);
    curl_easy_getinfo(handle, CURLINFO_LOCAL_PORT, &localPort);
    // The address pointers belong to the handle, which perform() resets or destroys right after
    // this method, so the text is copied now. They can be null, which a std::string cannot be
    // assigned from.
    m_easyInfo.remoteIp = remoteIp ? remoteIp : "";
    m_easyInfo.remotePort = remotePort;
    m_easyInfo.localIp = localIp ? localIp : "";
    m_easyInfo.localPort = localPort;
    // Comes before the tests below because the Response may turn libcurl's success into a failure
    // of its own. Its code is the one returned, so in that case perform() also destroys the handle
    // instead of pooling it.
    response.requestFinish(code, status);
    if (response.bodyLimitExceeded()) {
        m_errorText = "the reply's body is larger than its limit of " + std::to_string(response.bodyLimit()) + " bytes";
    } else if (response.curlCode() != code) {
        // The body did not survive after libcurl's success (bad gzip, a download that did not reach disk).
        m_errorText = curl_easy_strerror(static_cast<CURLcode>(response.curlCode()));
    }
    return response.curlCode();
}

// An external proxy of any type other than PROXY_NONE wins, and the internal one is then not
// looked at. With neither, no option is set and libcurl follows its own defaults, which include
// the proxy environment variables.
int CurlEasy::setProxyOptions(void* handle)
{
    const HttpConfig::Proxy external = HttpConfig::getNuboExtProxy();
    if (external.type != HttpConfig::PROXY_NONE) {
        if (external.host.empty()) {
            return curl_easy_setopt(handle, CURLOPT_PROXY, "");
        }
        long type = 0;
        switch (external.type) {
        case HttpConfig::PROXY_HTTP:
            type = CURLPROXY_HTTP;
            break;
        case HttpConfig::PROXY_SOCKS4:
            type = CURLPROXY_SOCKS4;
            break;
        case HttpConfig::PROXY_SOCKS5:
            type = CURLPROXY_SOCKS5;
            break;
        default:
            return CURLE_OK;
        }
        CURLcode code = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, type);
        if (code != CURLE_OK) {
            return code;
        }
        // Extraction skips blanks before the host: " proxy.lan" and port 8080 give
        // "proxy.lan:8080".
        std::istringstream words(external.host + ":" + std::to_string(external.port));
        std::string proxy;
        words >> proxy;
        code = curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
        // Credentials are used only when both parts are present. Setting them separately lets the
        // user name contain a colon, which the combined "user:password" option would take as the
        // separator.
        if (code == CURLE_OK && !external.userName.empty() && !external.password.empty()) {
            code = curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, external.userName.c_str());
            if (code == CURLE_OK) {
                code = curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, external.password.c_str());
            }
        }
        return code;
    }
    if (!m_proxy.empty()) {
        CURLcode code = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        return code == CURLE_OK ? curl_easy_setopt(handle, CURLOPT_PROXY, m_proxy.c_str()) : code;
    }
    return CURLE_OK;
}

// Chooses the request word and where the body comes from. NONE and GET return before the body
// options, because CURLOPT_POSTFIELDS would turn the request into a POST. The other methods share
// the body code at the end, except a PUT from a file, which returns early.
int CurlEasy::setMethodAndBodyOptions(void* handle)
{
    CURLcode code = CURLE_OK;
    switch (m_method) {
    case METHOD_NONE:
        return CURLE_OK;
    case METHOD_GET:
        return curl_easy_setopt(handle, CURLOPT_POST, 0L);
    case METHOD_POST:
        code = curl_easy_setopt(handle, CURLOPT_POST, 1L);
        break;
    case METHOD_PUT:
        // Changes only the word on the request line; how the body is sent follows from
        // CURLOPT_UPLOAD or CURLOPT_POSTFIELDS.
        code = curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
        if (code == CURLE_OK && m_fileOnly) {
            if ((code = curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L)) != CURLE_OK) {
                return code;
            }
            // Every attempt streams the file from its first byte.
            m_uploadFile->setFileName(m_body);
            struct stat info;
            // The size is read from the open stream, not from the path, so it belongs to the very
            // file that will be sent even if the path is replaced meanwhile. fstat() runs only
            // after a successful open.
            if (!m_uploadFile->open(0x11) || fstat(fileno(m_uploadFile->fileHandle()), &info) != 0) {
                // Never an empty PUT in place of the file.
                m_uploadFile->close();
                m_errorText = "upload file cannot be opened: " + m_body;
                return CURLE_READ_ERROR;
            }
            code = curl_easy_setopt(handle, CURLOPT_READDATA, static_cast<void*>(m_uploadFile->fileHandle()));
            if (code == CURLE_OK) {
                code = curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Callbacks::readFunction);
            }
            if (code == CURLE_OK) {
                // Announced as the Content-Length; with an unknown size libcurl would use chunked
                // encoding on HTTP/1.1.
                code = curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
            }
            return code;
        }
        break;
    case METHOD_DELETE:
        code = curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    if (code != CURLE_OK) {
        return code;
    }
    // A POST without this option would take its body from the read function, by default standard
    // input, so it is set even when there is nothing to send.
    if (m_bodySize <= 0) {
        return curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }
    // libcurl keeps this pointer and copies nothing, so m_body must not change during the
    // transfer. The explicit size lets the body contain zero bytes, where libcurl would otherwise
    // stop counting.
    code = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_body.data());
    return code == CURLE_OK ? curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_bodySize)) : code;
}

// Separates the name used for TLS and the request from the address that is dialled. An entry has
// the form host:port:address:port; an empty first port matches any port, and an empty last one
// keeps the URL's. If `connectTo` stays empty, libcurl resolves the URL's host itself.
void CurlEasy::resolveTarget(std::string& url, std::string& connectTo) const
{
    url = m_url;
    const std::string host = ResetHost::getHostFromUrl(m_url);
    std::string address;
    if (m_dnsHooked) {
        if (!m_hookedAddress.empty() && nubokit::isIpv4Address(m_hookedAddress)) {
            address = m_hookedAddress;
        }
        if (!host.empty() && (!address.empty() || findInDnsResolverMap(host, address))) {
            connectTo = host + "::" + address + ":";
        }
        return;
    }
    if (m_ignoreSSL && nubokit::isIpv4Address(host)) {
        const std::string name = hostHeaderName();
        if (!name.empty()) {
            UrlRewrite rewrite(m_url);
            rewrite.resetHost(name);
            url = rewrite.getUrl();
            connectTo = name + "::" + host + ":";
        }
    }
}

std::string CurlEasy::hostHeaderName() const
{
    for (const curl_slist* line = m_headers; line; line = line->next) {
        const std::string text = line->data;
        // The first host line with something after the colon decides, whether or not its name is
        // usable; a bare "host:" is passed over and the search goes on.
        if (text.size() > 5 && nubokit::isEqualsIgnoreCase(text.substr(0, 5), "host:")) {
            const std::string name = nubokit::trim(text.substr(5));
            // Only a plain dotted name, as the URL carried before its host was replaced.
            if (ResetHost::getHostFromUrl(name) == name && !nubokit::isIpv4Address(name)) {
                return name;
            }
            return std::string();
        }
    }
    return std::string();
}
