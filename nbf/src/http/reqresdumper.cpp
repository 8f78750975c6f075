/*
 * Turns a finished transfer into one DumpInfo record and passes it to the installed handler. dump
 * takes a shared reference from StaticDumpHandler, fills the record from the request, the response
 * and the CurlEasy, lets the handler cut down both bodies, and then delivers it. The holder's
 * mutex covers only the swap or copy of the pointer, so a slow handler does not hold up its own
 * replacement.
 */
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
    // Good only while something still owns the handler; dump uses acquire instead, whose reference
    // outlasts a replacement.
    return m_handler.get();
}

std::shared_ptr<ReqResDumper::IDumpHandler> StaticDumpHandler::acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handler;
}

ReqResDumper::KeptBody ReqResDumper::IDumpHandler::keepBody(const DumpInfo&, bool, const std::string& body) const
{
    KeptBody kept;
    // substr stops at the body's end: 10000 bytes give a head of 4096 and length 10000, 100 bytes
    // give 100 for both.
    kept.head = body.substr(0, BODY_HEAD_BYTES);
    kept.length = body.size();
    return kept;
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
    const CurlEasyDebugData& debug = easy.getDebugData();
    info.reqHeaders = debug.headers;
    info.nonHttpInfo = request.getNonHttpInfo();
    info.easyInfo = easy.getEasyInfo();
    info.curlCode = response.curlCode();
    info.httpCode = response.httpCode();
    info.resHeaders = response.responseHeaders();
    info.secretValues = request.secretValues();
    if ((response.curlCode() != 0 || handler->isDumpAll()) && !debug.text.empty()) {
        info.debugInfo = debug.text;
    }
    // The text survives later successes, so a record with curlCode 0 may carry the error of an
    // earlier attempt.
    std::string error = request.getCurlError();
    if (!error.empty()) {
        info.curlErrBufferData = std::move(error);
    }
    // The bodies last, so that the handler judges them by everything else the record holds.
    KeptBody requestBody = handler->keepBody(info, false, easy.getBodyData());
    info.reqBody = std::move(requestBody.head);
    info.reqBodyLength = requestBody.length;
    // By now the record holds the kept request body too, so the handler can weigh it for the
    // reply.
    KeptBody replyBody = handler->keepBody(info, true, response.bodyString());
    info.resBody = std::move(replyBody.head);
    info.resBodyLength = replyBody.length;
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
