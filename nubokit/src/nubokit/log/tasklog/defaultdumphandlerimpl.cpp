#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"

#include <algorithm>
#include <memory>
#include <string>

#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretmask.h"
#include "nubokit/secretvalues.h"
#include "utils/stringutil.h"

namespace nubokit {

const char* const FILTER_PASSWORD = "\"password\"";

} // namespace nubokit

namespace {

const int DEBUG = nubokit::NUBOTASK_LOG_DEBUG;

// Lines of the program's own, and lines that passed the dump's exit.
void line(const std::string& text, int level = DEBUG)
{
    NuboTaskLog::onTaskDetail(text, level);
}

void line(const nubokit::ExitText& text, int level = DEBUG)
{
    NuboTaskLog::onTaskDetail(text, level);
}

// What a record keeps of `body`: the head that replyHead cuts from it, a reply's `trimmed` of the white space
// around it, and the length of the text the head was cut from.
ReqResDumper::KeptBody keptHead(const std::string& body, bool trimmed, const nubokit::SecretValues& values)
{
    size_t begin = 0;
    size_t end = body.size();
    if (trimmed) {
        while (begin < end && nubokit::isWhiteSpace(static_cast<unsigned char>(body[begin]))) {
            ++begin;
        }
        while (end > begin && nubokit::isWhiteSpace(static_cast<unsigned char>(body[end - 1]))) {
            --end;
        }
    }
    ReqResDumper::KeptBody kept;
    kept.length = end - begin;
    // One byte past the longest head shows replyHead whether the cut falls inside a character.
    const size_t head =
        nubokit::replyHead(body.substr(begin, std::min(kept.length, nubokit::REPLY_EXCERPT_BYTES + 1))).size();
    // A secret that the cut splits is masked here, where the text past the cut still shows it.
    kept.head = nubokit::secretSafeHead(body, begin, head, values, nubokit::CONFUSE_CHAR);
    return kept;
}

// The head of a body as a record holds it: already cut by keepBody, or whole in a record made by hand.
ReqResDumper::KeptBody heldHead(const std::string& text, size_t length, bool trimmed,
                                const nubokit::SecretValues& values)
{
    if (length > text.size()) {
        ReqResDumper::KeptBody kept;
        kept.head = text;
        kept.length = length;
        return kept;
    }
    return keptHead(text, trimmed, values);
}

// A body's masked head and, when the head is not all of it, its length.
nubokit::ExitText bodyText(const ReqResDumper::KeptBody& body, const nubokit::SecretValues& values)
{
    return nubokit::maskForExit(nubokit::TextExit::DumpText, body.head, values) + nubokit::replyLengthNote(body.length);
}

// Whether the record's every line is written, headers and bodies included: for a failure, or for any transfer with
// dump-all on.
bool writesDetails(const ReqResDumper::IDumpHandler& handler, const ReqResDumper::DumpInfo& info)
{
    return !info.success || handler.isDumpAll();
}

void block(const std::string& title, const nubokit::ExitText& content)
{
    line(std::string());
    line(title);
    line(content);
    line("}-");
}

} // namespace

void DefaultDumpHandlerImpl::handleDumpInfo(const ReqResDumper::DumpInfo& info)
{
    using nubokit::maskForExit;
    using nubokit::TextExit;
    const ReqNonHttpInfo& request = info.nonHttpInfo;
    const bool details = writesDetails(*this, info);
    const bool invalidAccess = !info.success && !request.download && !request.fileUpload &&
        nubokit::findIgnoreCase(info.resBody, "InvalidAccessId");
    // The request's own secret values, those of the call it belongs to and the proxies' credentials.
    const nubokit::SecretValues values = nubokit::callSecretValues(info.secretValues);

    std::string first = "-->req, ";
    if (!request.name.empty()) {
        first += "from[" + request.name + "], ";
    }
    line(maskForExit(TextExit::DumpText, first + "begin(" + request.start.toReadableTime() + ")", values));
    if (info.success) {
        line("-SUCCESS-");
    } else {
        line("-FAIL-", nubokit::NUBOTASK_LOG_ERR);
        line("retry times:" + nubokit::toString(request.retryTimes));
    }
    if (details && !info.debugInfo.empty()) {
        line("debug_info:-{");
        line(maskForExit(TextExit::DumpDebugText, info.debugInfo, values, invalidAccess));
        line("}-");
        line(std::string());
    }
    line("url:" + maskForExit(TextExit::DumpText, info.url, values));
    line("method: " + maskForExit(TextExit::DumpText, info.method, values));
    line("remote:" + info.easyInfo.remoteIp + ":" + nubokit::toString(info.easyInfo.remotePort));
    line("local:" + info.easyInfo.localIp + ":" + nubokit::toString(info.easyInfo.localPort));
    if (details && !info.reqHeaders.empty()) {
        block("headers:-{", maskForExit(TextExit::DumpRequestHeaders, info.reqHeaders, values, invalidAccess));
    }
    if (details && !request.fileUpload && !info.reqBody.empty()) {
        block("body:-{", bodyText(heldHead(info.reqBody, info.reqBodyLength, false, values), values));
    }
    line(std::string());
    line("res:-{");
    line("httpCode:" + nubokit::toString(info.httpCode));
    if (details) {
        line("curlCode:" + nubokit::toString(info.curlCode));
        if (!info.curlErrBufferData.empty()) {
            line("curlErrBufferData:" + maskForExit(TextExit::DumpText, info.curlErrBufferData, values));
        }
        const nubokit::ExitText responseHeaders =
            maskForExit(TextExit::DumpReplyHeaders, info.resHeaders, values, invalidAccess);
        if (!responseHeaders.text().empty()) {
            block("res_headers:-{", responseHeaders);
        }
        if (!request.download && !nubokit::isEmpty(info.resBody, true)) {
            // Its head only: a reply of any size costs the log a few KiB.
            block("res_body:-{", bodyText(heldHead(info.resBody, info.resBodyLength, true, values), values));
        }
    }
    line("}-");
    line("<--req, end(" + request.end.toReadableTime() + "), time:" + request.start.toReadablePassedTime(request.end) +
         "ms");
    line(std::string());
    NuboTaskLog::onTaskDetailDone();
}

ReqResDumper::KeptBody DefaultDumpHandlerImpl::keepBody(const ReqResDumper::DumpInfo& record, bool reply,
                                                        const std::string& body) const
{
    if (!writesDetails(*this, record) || (reply ? record.nonHttpInfo.download : record.nonHttpInfo.fileUpload)) {
        return ReqResDumper::KeptBody();
    }
    return keptHead(body, reply, nubokit::callSecretValues(record.secretValues));
}

void DumpHandlerImplInitor::init()
{
    ReqResDumper::setDumpHandler(std::make_shared<DefaultDumpHandlerImpl>());
}
