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
        // What the handler keeps of the body (keepBody): of the body bytes, or of the path of a file body.
        std::string reqBody;
        // The length of the text that reqBody is the head of, as keepBody counted it. When it is not more than
        // reqBody's size, reqBody is all of that text (a record made by hand may leave it 0).
        size_t reqBodyLength = 0;
        ReqNonHttpInfo nonHttpInfo;
        CurlEasyInfo easyInfo;
        int curlCode = 0;
        int httpCode = 0;
        std::vector<std::string> resHeaders;
        // What the handler keeps of the reply's body (keepBody), inflated when the reply was gzip.
        std::string resBody;
        // As reqBodyLength.
        size_t resBodyLength = 0;
        std::string curlErrBufferData;
        bool success = false;
        // libcurl's verbose text; only after a libcurl failure or with dump-all.
        std::string debugInfo;
        // The request's secret values (Request::addSecretValue), to be masked wherever they stand in the record.
        std::vector<std::string> secretValues;
    };

    // What a record keeps of a body: its first bytes, and the length of what they were cut from.
    struct KeptBody {
        std::string head;
        size_t length = 0;
    };

    // Handlers are owned through a std::shared_ptr made for their concrete class. handleDumpInfo and keepBody
    // run on many transfer threads at once.
    class IDumpHandler {
    public:
        virtual void handleDumpInfo(const DumpInfo& info) {}
        // What the record keeps of one body of the transfer (`reply`: the reply's, else the request's), asked with
        // the whole body, borrowed for the call, once every other field of `record` is filled. Nothing else of a
        // body reaches the record, so a handler takes what it writes of a body and nothing when it writes none:
        // a body of any size is never copied whole for a dump. The base keeps the first BODY_HEAD_BYTES.
        virtual KeptBody keepBody(const DumpInfo& record, bool reply, const std::string& body) const;
        static constexpr size_t BODY_HEAD_BYTES = 4096;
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
