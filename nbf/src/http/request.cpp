/*
 * Runs one HTTP exchange on a CurlEasy and sorts its outcome into an exception or a Response. The
 * builder methods only store settings; execute, downloadBlock and download all go through
 * executeImpl, which applies the per-run settings, performs, dumps the exchange and lets
 * handleResponseCode throw for connection, time-out and receive failures. CURLE_HTTP2 is not
 * thrown but leads to one repeat, with a fresh Response and, for a file, after the file has been
 * cut back.
 */
#include "http/request.h"

#include <algorithm>

#include "exception/nubohttpexception.h"
#include "http/bodyobserver.h"
#include "http/httpconfig.h"
#include "http/reqresdumper.h"
#include "utils/urlparser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

void checkAndThrowNuboExpt(bool ok, const std::string& message)
{
    if (!ok) {
        throw NuboException(message, 0);
    }
}

// -1 when the file does not exist.
long long fileLength(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

Request::Request(const std::string& name)
{
    m_info.name = name;
    m_easy.setTimeOut(10800);
    m_easy.setConnectTimeOut(10);
}

Request::~Request() = default;

Request& Request::url(const std::string& url)
{
    setUrl(url);
    return *this;
}

std::string Request::getServer() const
{
    const UrlParser parser(getUrl());
    if (parser.getProtocol().empty()) {
        return std::string();
    }
    return parser.getProtocol() + "://" + parser.getHost();
}

Request& Request::addHeader(const char* name, const char* value)
{
    // A line break would let the text start a header, or a request, of its own.
    const auto breaksLine = [](const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; };
    if (breaksLine(name) || breaksLine(value)) {
        // The message names the header but leaves out its value, which may be secret; a name with
        // a break is not echoed either.
        throw NuboException(std::string("header holds a line break: ") + (breaksLine(name) ? "its name" : name), 0);
    }
    checkAndThrowNuboExpt(m_easy.addHeader(name, value), "curl addHeader return NULL");
    return *this;
}

Request& Request::addHeader(const char* name, const std::string& value)
{
    return addHeader(name, value.c_str());
}

Request& Request::addHeader(const char* name, bool value)
{
    return addHeader(name, value ? "true" : "false");
}

Request& Request::addProcessBar(IProcessCallback* callback, bool isUpload, long long offset, long long total)
{
    m_easy.setProcessBar(callback, isUpload, offset, total);
    return *this;
}

Request& Request::setProxy(const std::string& hostPort)
{
    m_easy.setInternalProxy(hostPort);
    return *this;
}

bool Request::hasProxy() const
{
    return m_easy.hasProxy();
}

Request& Request::get()
{
    m_easy.setMethodAndBody(METHOD_GET, nullptr, 0, false);
    return *this;
}

Request& Request::post(const RequestBody& body)
{
    m_info.fileUpload = body.isFile();
    m_easy.setMethodAndBody(METHOD_POST, body.content(), body.contentSize(), false);
    return *this;
}

Request& Request::put(const RequestBody& body)
{
    m_info.fileUpload = body.isFile();
    // Unlike post, this passes on whether the content names a file to stream instead of being the
    // bytes to send.
    m_easy.setMethodAndBody(METHOD_PUT, body.content(), body.contentSize(), body.isBodyTypeFileOnly());
    return *this;
}

Request& Request::del()
{
    m_easy.setMethodAndBody(METHOD_DELETE, nullptr, 0, false);
    return *this;
}

Request& Request::del(const RequestBody& body)
{
    m_easy.setMethodAndBody(METHOD_DELETE, body.content(), body.contentSize(), false);
    return *this;
}

void Request::setIgnoreSSL(bool ignore)
{
    m_easy.setIgnoreSSL(ignore);
}

void Request::setDnsHooked(bool hooked, const std::string& address)
{
    m_easy.setDnsHooked(hooked, address);
}

void Request::setRetryTimes(int times)
{
    m_info.retryTimes = times;
}

void Request::setTimeOut(int seconds)
{
    m_easy.setTimeOut(seconds);
}

void Request::setBodyLimit(long long bytes)
{
    m_bodyLimit = bytes;
}

Request& Request::addSecretValue(const std::string& value)
{
    // A value is kept once; an empty one would match at every position when the record is masked.
    if (!value.empty() && std::find(m_secretValues.begin(), m_secretValues.end(), value) == m_secretValues.end()) {
        m_secretValues.push_back(value);
    }
    return *this;
}

std::string Request::getMethodName() const
{
    switch (m_easy.getMethod()) {
    case METHOD_GET:
        return "GET";
    case METHOD_POST:
        return "POST";
    case METHOD_PUT:
        return "PUT";
    case METHOD_DELETE:
        return "DEL";
    default:
        return "UNKNOWN";
    }
}

void Request::executeImpl(Response& response)
{
    if (m_info.download) {
        m_easy.setFollowLocation(true);
    }
    // Read anew on each run, so that a host replaced between attempts takes effect.
    m_easy.setUrl(getUrl());
    if (m_info.fileUpload) {
        // From KB to bytes per second: a setting of 200 gives 204800, and 0 stays 0, no limit.
        m_easy.setSendSpeed(HttpConfig::getUploadLimitSpeedKb() * 1024);
    }
    if (m_info.download) {
        m_easy.setRecvSpeed(HttpConfig::getDownloadLimitSpeedKb() * 1024);
    }
    m_info.start.setToCurrentTime();
    const int code = m_easy.perform(response);
    m_info.end.setToCurrentTime();
    // Before handleResponseCode, which may throw: otherwise failed connections and time-outs would
    // leave no record.
    ReqResDumper::dump(*this, response, m_easy);
    handleResponseCode(code, response.httpCode());
}

// Picks by libcurl's code alone; the status is only carried along, so a 404 that arrived intact
// throws nothing. Codes not listed stay in the Response for the caller. CURLE_HTTP2 has to be
// among those, since executeInMemory and downloadInto look for it after executeImpl returns to
// decide on their repeat.
void Request::handleResponseCode(int code, int status)
{
    const std::string message = m_easy.getErrorString();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        throw NuboHttpException(NuboHttpException::CONNECT_FAILURE, static_cast<CURLcode>(code), status, message);
    case CURLE_OPERATION_TIMEDOUT:
        throw NuboHttpException(NuboHttpException::SOCKET_TIMEOUT, static_cast<CURLcode>(code), status, message);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        throw NuboHttpException(NuboHttpException::TRANSFER_FAILURE, static_cast<CURLcode>(code), status, message);
    default:
        break;
    }
}

Response Request::executeInMemory()
{
    // Whatever a peer sends, memory holds no more than the cap.
    const long long limit = m_bodyLimit > 0 ? m_bodyLimit : DEFAULT_MEMORY_BODY_LIMIT;
    Response first;
    first.setBodyLimit(limit);
    executeImpl(first);
    if (first.curlCode() != CURLE_HTTP2) {
        return first;
    }
    // A new Response, so that the second body does not follow bytes kept from the first. Its
    // outcome is final, even if it is CURLE_HTTP2 again.
    Response second;
    second.setBodyLimit(limit);
    executeImpl(second);
    return second;
}

Response Request::execute()
{
    return executeInMemory();
}

Request& Request::setBodyGate(BodyGate gate)
{
    m_bodyGate = std::move(gate);
    return *this;
}

Request& Request::setBodyObserver(BodyObserver* observer)
{
    m_bodyObserver = observer;
    return *this;
}

Response Request::download(const std::string& path)
{
    // The length is measured before the first attempt writes; the -1 of a missing file becomes 0
    // at the cut.
    return downloadInto([&path] { return Response(path); },
                        [&path](long long length) { return truncate(path.c_str(), length) == 0; }, fileLength(path));
}

Response Request::download(int descriptor)
{
    struct stat status;
    const long long lengthBefore = ::fstat(descriptor, &status) == 0 ? static_cast<long long>(status.st_size) : 0;
    return downloadInto([descriptor] { return Response::appendingTo(descriptor); },
                        [descriptor](long long length) { return ftruncate(descriptor, length) == 0; }, lengthBefore);
}

// The repeat must find the file as the first attempt did: with 1000 bytes before and 300 appended
// before CURLE_HTTP2, the file is cut back to 1000 and the second attempt appends from there. If
// executeImpl throws, no cut happens and what was written stays in the file.
Response Request::downloadInto(const std::function<Response()>& open, const std::function<bool(long long)>& cut,
                               long long lengthBefore)
{
    m_info.download = true;
    bool restarted = false;
    if (m_bodyObserver) {
        m_bodyObserver->mark();
    }
    {
        Response first = open();
        first.setBodyGate(&m_bodyGate);
        first.setBodyObserver(m_bodyObserver);
        first.setBodyLimit(m_bodyLimit);
        executeImpl(first);
        if (first.curlCode() != CURLE_HTTP2) {
            return first;
        }
        restarted = first.restarted();
        if (restarted) {
            // The old content is gone after a restart, so its length no longer applies: cutting a
            // file of 300 bytes to 1000 would lengthen it with zeros.
            lengthBefore = 0;
        }
    }
    // The first response is closed now; drop what it appended before the repeat appends its own.
    if (!cut(lengthBefore > 0 ? lengthBefore : 0)) {
        // A repeat without the cut would append behind the failed attempt's bytes, so the download
        // ends here, with a write error in the Response rather than an exception.
        Response failed;
        failed.requestFinish(CURLE_WRITE_ERROR, 0);
        return failed;
    }
    if (m_bodyObserver) {
        // The observer has to match the file: from nothing after a restart, else from its mark.
        if (restarted) {
            m_bodyObserver->restart();
        } else {
            m_bodyObserver->rewind();
        }
    }
    Response second = open();
    second.setBodyGate(&m_bodyGate);
    second.setBodyObserver(m_bodyObserver);
    second.setBodyLimit(m_bodyLimit);
    executeImpl(second);
    return second;
}

Response Request::downloadBlock()
{
    // Brings redirects and the download speed limit to a body kept in memory, where the gate and
    // the observer play no part.
    m_info.download = true;
    return executeInMemory();
}
