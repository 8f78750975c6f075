#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dns/httpdns.h"
#include "nubokit/api/sign/accountreqbuilder.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/model/session/signkeypair.h"
#include "nubokit/nuboconstants.h"
#include "nubokit/secretmask.h"
#include "utils/stringutil.h"

namespace nubokit {

const char CONFUSE_CHAR = '#';
const char* const FILTER_PASSWORD = "\"password\"";

} // namespace nubokit

namespace {

const int DEBUG = nubokit::NUBOTASK_LOG_DEBUG;

void line(const std::string& text, int level = DEBUG)
{
    NuboTaskLog::onTaskDetail(text, level);
}

// Whether `text` contains `part`, letter case ignored; an empty part is always contained.
bool findIgnoreCase(const std::string& text, const std::string& part)
{
    if (part.empty()) {
        return true;
    }
    if (part.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (nubokit::isEqualsIgnoreCase(text, i, part)) {
            return true;
        }
    }
    return false;
}

std::string confuseAuthorization(bool invalidAccess, const std::string& value)
{
    if (AccountReqBuilder::isContainsAppAccessId(value) || HttpDns::isContainsLocalAccessId(value)) {
        return nubokit::maskAll(value, nubokit::CONFUSE_CHAR);
    }
    if (nubokit::SignKeyPair::maybeZorvSigned(value)) {
        return nubokit::SignKeyPair::getConfuseSignature(value, nubokit::CONFUSE_CHAR, invalidAccess);
    }
    return nubokit::maskAll(value, nubokit::CONFUSE_CHAR);
}

// One header line with its secret value masked. The session id is masked whole: even a tail of it would
// narrow down a live credential.
std::string confuseHeader(bool invalidAccess, const std::string& headerLine)
{
    const size_t colon = headerLine.find(':');
    if (colon == std::string::npos || colon == 0 || colon == headerLine.size() - 1) {
        return headerLine;
    }
    const std::string name = headerLine.substr(0, colon);
    const std::string value = headerLine.substr(colon + 1);
    if (findIgnoreCase(name, nubokit::API_KEY_ZORV_SID_HEADER)) {
        return name + ":" + nubokit::maskAll(value, nubokit::CONFUSE_CHAR);
    }
    if (findIgnoreCase(name, nubokit::API_KEY_AUTHORIZATION)) {
        return name + ":" + confuseAuthorization(invalidAccess, value);
    }
    if (findIgnoreCase(name, "Cookie")) {
        return name + ":" + nubokit::maskSecretCookies(value, nubokit::CONFUSE_CHAR);
    }
    if (nubokit::isSecretHeaderName(name)) {
        return name + ":" + nubokit::maskAll(value, nubokit::CONFUSE_CHAR);
    }
    return headerLine;
}

// libcurl's HTTP/2 verbose lines carry every request header in brackets: "h2h3 [name: value]" (and, in
// later libcurl, "[HTTP/2] [1] [name: value]"). The header is the bracket whose name is a plain token.
// libcurl cuts an information line at 2,047 characters, so a long header arrives without its closing
// bracket: the value then runs to the end of the line and is masked all the same.
std::string confuseBracketedHeader(bool invalidAccess, const std::string& textLine)
{
    const bool closed = !textLine.empty() && textLine.back() == ']';
    const size_t end = closed ? textLine.size() - 1 : textLine.size();
    for (size_t open = textLine.find('['); open != std::string::npos && open < end;
         open = textLine.find('[', open + 1)) {
        const size_t separator = textLine.find(": ", open + 1);
        if (separator == std::string::npos || separator >= end || separator == open + 1) {
            return textLine;
        }
        const std::string name = textLine.substr(open + 1, separator - open - 1);
        if (name.find_first_of("[] /") != std::string::npos) {
            continue;
        }
        const std::string value = textLine.substr(separator + 2, end - separator - 2);
        const std::string masked = confuseHeader(invalidAccess, name + ":" + value);
        return textLine.substr(0, open + 1) + name + ": " + masked.substr(name.size() + 1) + (closed ? "]" : "");
    }
    return textLine;
}

std::string maskUrlParts(const std::string& text)
{
    return nubokit::maskSecretUrlParts(text, nubokit::CONFUSE_CHAR);
}

// Removes the member `key`, given in its double quotes, from a body text.
void filter(std::string* text, const std::string& key)
{
    if (key.size() > 2 && key.front() == '"' && key.back() == '"') {
        nubokit::removeJsonMember(text, key.substr(1, key.size() - 2));
    }
}

// Every secret member of the shared list, the password first; then secret query values of form bodies.
std::string filterBody(std::string text)
{
    filter(&text, nubokit::FILTER_PASSWORD);
    nubokit::removeSecretMembers(&text);
    return maskUrlParts(text);
}

std::string requestHeaderText(bool invalidAccess, const std::vector<std::string>& headers)
{
    std::string text;
    for (size_t i = 0; i < headers.size(); ++i) {
        if (i > 0) {
            text += nubokit::NEW_LINE_NO_RETURN;
        }
        text += maskUrlParts(confuseHeader(invalidAccess, headers[i]));
    }
    return filterBody(text);
}

std::string responseHeaderText(bool invalidAccess, const std::vector<std::string>& headers)
{
    std::string text;
    for (const std::string& header : headers) {
        if (nubokit::isEmpty(header, true)) {
            continue;
        }
        if (!text.empty()) {
            text += nubokit::NEW_LINE_NO_RETURN;
        }
        text += maskUrlParts(confuseHeader(invalidAccess, nubokit::trim(header)));
    }
    return text;
}

std::string debugText(bool invalidAccess, const std::string& debugInfo)
{
    std::string text;
    std::vector<std::string> lines;
    nubokit::split(nubokit::trim(debugInfo), '\n', std::back_inserter(lines));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        std::string textLine = lines[i];
        const bool carriageReturn = !textLine.empty() && textLine.back() == '\r';
        if (carriageReturn) {
            textLine.pop_back();
        }
        text += maskUrlParts(confuseBracketedHeader(invalidAccess, textLine));
        if (carriageReturn) {
            text += '\r';
        }
    }
    return filterBody(text);
}

// What a record keeps of `body`: the head that replyHead cuts from it, a reply's `trimmed` of the white space
// around it, and the length of the text the head was cut from.
ReqResDumper::KeptBody keptHead(const std::string& body, bool trimmed)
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
    kept.head = nubokit::replyHead(body.substr(begin, std::min(kept.length, nubokit::REPLY_EXCERPT_BYTES + 1)));
    return kept;
}

// The head of a body as a record holds it: already cut by keepBody, or whole in a record made by hand.
ReqResDumper::KeptBody heldHead(const std::string& text, size_t length, bool trimmed)
{
    if (length > text.size()) {
        ReqResDumper::KeptBody kept;
        kept.head = text;
        kept.length = length;
        return kept;
    }
    return keptHead(text, trimmed);
}

// A body's masked head and, when the head is not all of it, its length.
std::string bodyText(const ReqResDumper::KeptBody& body)
{
    return filterBody(body.head) + nubokit::replyLengthNote(body.length);
}

// Whether the record's every line is written, headers and bodies included: for a failure, or for any transfer with
// dump-all on.
bool writesDetails(const ReqResDumper::IDumpHandler& handler, const ReqResDumper::DumpInfo& info)
{
    return !info.success || handler.isDumpAll();
}

void block(const std::string& title, const std::string& content)
{
    line(std::string());
    line(title);
    line(content);
    line("}-");
}

} // namespace

void DefaultDumpHandlerImpl::handleDumpInfo(const ReqResDumper::DumpInfo& info)
{
    const ReqNonHttpInfo& request = info.nonHttpInfo;
    const bool details = writesDetails(*this, info);
    const bool invalidAccess =
        !info.success && !request.download && !request.fileUpload && findIgnoreCase(info.resBody, "InvalidAccessId");

    std::string first = "-->req, ";
    if (!request.name.empty()) {
        first += "from[" + request.name + "], ";
    }
    line(first + "begin(" + request.start.toReadableTime() + ")");
    if (info.success) {
        line("-SUCCESS-");
    } else {
        line("-FAIL-", nubokit::NUBOTASK_LOG_ERR);
        line("retry times:" + nubokit::toString(request.retryTimes));
    }
    if (details && !info.debugInfo.empty()) {
        line("debug_info:-{");
        line(debugText(invalidAccess, info.debugInfo));
        line("}-");
        line(std::string());
    }
    line("url:" + maskUrlParts(info.url));
    line("method: " + info.method);
    line("remote:" + info.easyInfo.remoteIp + ":" + nubokit::toString(info.easyInfo.remotePort));
    line("local:" + info.easyInfo.localIp + ":" + nubokit::toString(info.easyInfo.localPort));
    if (details && !info.reqHeaders.empty()) {
        block("headers:-{", requestHeaderText(invalidAccess, info.reqHeaders));
    }
    if (details && !request.fileUpload && !info.reqBody.empty()) {
        block("body:-{", bodyText(heldHead(info.reqBody, info.reqBodyLength, false)));
    }
    line(std::string());
    line("res:-{");
    line("httpCode:" + nubokit::toString(info.httpCode));
    if (details) {
        line("curlCode:" + nubokit::toString(info.curlCode));
        if (!info.curlErrBufferData.empty()) {
            line("curlErrBufferData:" + maskUrlParts(info.curlErrBufferData));
        }
        const std::string responseHeaders = responseHeaderText(invalidAccess, info.resHeaders);
        if (!responseHeaders.empty()) {
            block("res_headers:-{", responseHeaders);
        }
        if (!request.download && !nubokit::isEmpty(info.resBody, true)) {
            // Its head only: a reply of any size costs the log a few KiB.
            block("res_body:-{", bodyText(heldHead(info.resBody, info.resBodyLength, true)));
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
    return keptHead(body, reply);
}

void DumpHandlerImplInitor::init()
{
    ReqResDumper::setDumpHandler(std::make_shared<DefaultDumpHandlerImpl>());
}
