#include "http/reqresdumper.h"

#include "http/response.h"

StaticDumpHandler& StaticDumpHandler::get()
{
    // Never destroyed: transfers on pool threads dump while the process exits.
    static StaticDumpHandler* const instance = new StaticDumpHandler;
    return *instance;
}

void StaticDumpHandler::setHandler(std::shared_ptr<ReqResDumper::IDumpHandler> handler)
{
    std::shared_ptr<ReqResDumper::IDumpHandler> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous.swap(m_handler);
        m_handler = std::move(handler);
    }
    // Released outside the lock: a handler's destructor may take locks of its own.
}

ReqResDumper::IDumpHandler* StaticDumpHandler::handler()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handler.get();
}

std::shared_ptr<ReqResDumper::IDumpHandler> StaticDumpHandler::acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handler;
}

void ReqResDumper::dump(const Request& request, const Response& response, const CurlEasy& easy)
{
    const std::shared_ptr<IDumpHandler> handler = StaticDumpHandler::get().acquire();
    if (!handler) {
        return;
    }
    DumpInfo info;
    info.success = response.isSuccessful();
    info.url = request.getUrl();
    info.method = request.getMethodName();
    const CurlEasyDebugData debug = easy.getDebugData();
    for (const std::string& line : debug.headers) {
        info.reqHeaders.push_back(line);
    }
    info.reqBody = easy.getBodyData();
    info.nonHttpInfo = request.getNonHttpInfo();
    info.easyInfo = easy.getEasyInfo();
    info.curlCode = response.curlCode();
    info.httpCode = response.httpCode();
    for (const std::string& line : response.responseHeaders()) {
        info.resHeaders.push_back(line);
    }
    info.resBody = response.bodyString();
    if ((response.curlCode() != 0 || handler->isDumpAll()) && !debug.text.empty()) {
        info.debugInfo = debug.text;
    }
    std::string error = request.getCurlError();
    if (!error.empty()) {
        info.curlErrBufferData = std::move(error);
    }
    handler->handleDumpInfo(info);
}

ReqResDumper::IDumpHandler* ReqResDumper::getDumpHandler()
{
    return StaticDumpHandler::get().handler();
}

void ReqResDumper::setDumpHandler(std::shared_ptr<IDumpHandler> handler)
{
    StaticDumpHandler::get().setHandler(std::move(handler));
}
