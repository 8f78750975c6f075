#ifndef NBF_HTTP_REQRESDUMPER_H
#define NBF_HTTP_REQRESDUMPER_H

#include "http/curleasy.h"
#include "http/request.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Response;

// Gathers every transfer (request as sent, response as received, transfer facts) into one record and
// hands it to the single installed handler, on the transfer's own thread. Nothing is formatted or masked
// here: the records carry secrets in the clear, and the handler masks them before writing anything.
class ReqResDumper {
public:
    struct DumpInfo {
        // After any host rewrite.
        std::string url;
        std::string method;
        std::vector<std::string> reqHeaders;
        // The body bytes, or the path of a file body.
        std::string reqBody;
        ReqNonHttpInfo nonHttpInfo;
        CurlEasyInfo easyInfo;
        int curlCode = 0;
        int httpCode = 0;
        std::vector<std::string> resHeaders;
        // Inflated when the reply was gzip.
        std::string resBody;
        std::string curlErrBufferData;
        bool success = false;
        // libcurl's verbose text; only after a libcurl failure or with dump-all.
        std::string debugInfo;
    };

    // Handlers are owned through a std::shared_ptr made for their concrete class. handleDumpInfo runs
    // on many transfer threads at once.
    class IDumpHandler {
    public:
        virtual void handleDumpInfo(const DumpInfo& info) {}
        bool isDumpAll() const { return m_dumpAll; }
        void setDumpAll(bool dumpAll) { m_dumpAll = dumpAll; }

    private:
        std::atomic<bool> m_dumpAll{false};
    };

    // Called by Request after every transfer attempt; does nothing without a handler.
    static void dump(const Request& request, const Response& response, const CurlEasy& easy);
    // The installed handler, or null; no ownership is handed out.
    static IDumpHandler* getDumpHandler();
    // Releases the handler installed before. Safe while transfers run: one that already took the old
    // handler finishes with it.
    static void setDumpHandler(std::shared_ptr<IDumpHandler> handler);
};

// The process-wide holder of the installed handler.
class StaticDumpHandler {
public:
    static StaticDumpHandler& get();

    void setHandler(std::shared_ptr<ReqResDumper::IDumpHandler> handler);
    ReqResDumper::IDumpHandler* handler();
    // A reference that keeps the handler alive for one dump.
    std::shared_ptr<ReqResDumper::IDumpHandler> acquire();

private:
    StaticDumpHandler() = default;

    std::mutex m_mutex;
    std::shared_ptr<ReqResDumper::IDumpHandler> m_handler;
};

#endif
