#include "nubokit/api/apirequestresult.h"

#include <string>

#include "exception/nuboexception.h"
#include "http/response.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/nuboconstants.h"
#include "nubokit/secretexit.h"
#include "utils/stringutil.h"

using nubokit::TextExit;

namespace {

// The quoted word that some endpoints answer instead of a document.
const std::string sOk = "\"ok\"";

const char* const XML_PROLOGUE = "<?xml";

bool endsWith(const std::string& text, char last)
{
    return !text.empty() && text.back() == last;
}

} // namespace

void ApiRequestResult::parseResponse(const Response& response, JsonQtDoc& doc)
{
    parseNonJson(response);
    parseJSON(response, doc);
}

void ApiRequestResult::parseNonJson(const Response& response)
{
    if (response.isSuccessful()) {
        return;
    }
    const std::string body = response.bodyString();
    const int status = response.httpCode();

    // Object stores answer with XML error documents; any body ending in ">" is taken as one, which also
    // catches HTML pages that end in their closing tag. Each message is the reply's text, which may carry
    // secrets: only its head goes into the message, masked.
    if (nubokit::strStartsWith(body, XML_PROLOGUE) || endsWith(body, '>')) {
        const std::string open = "<Code>";
        const std::string close = "</Code>";
        std::string code;
        const size_t begin = body.find(open);
        if (begin != std::string::npos) {
            const size_t valueBegin = begin + open.size();
            const size_t end = body.find(close, valueBegin);
            if (end != std::string::npos) {
                code = body.substr(valueBegin, end - valueBegin);
            }
        }
        // The code is masked inside: a plain one, which callers compare, stays as it is.
        throw NuboXmlException(nubokit::exitExcerpt(TextExit::ExceptionResult, code),
                               nubokit::exitExcerpt(TextExit::ExceptionMessage, body), status);
    }
    if (nubokit::strStartsWith(body, "<html>")) {
        throw NuboHtmlException(nubokit::exitExcerpt(TextExit::ExceptionMessage, body), status);
    }
    if (status == 404 && nubokit::strStartsWith(body, "404 page")) {
        throw NuboException(nubokit::exitExcerpt(TextExit::ExceptionMessage, body), 404);
    }
}

void ApiRequestResult::parseJSON(const Response& response, JsonQtDoc& doc)
{
    std::string body = response.bodyString();
    const bool successful = response.isSuccessful();
    const int status = response.httpCode();

    if (successful && (body.empty() || body == "null")) {
        body = "{}";
    }
    if (!doc.parse(body)) {
        const bool quotedOk = nubokit::isEqualsIgnoreCase(body, sOk);
        const bool xml = nubokit::strStartsWith(body, XML_PROLOGUE) && endsWith(body, '>');
        if (!quotedOk && !xml) {
            throw NuboJsonException(nubokit::exitExcerpt(TextExit::ExceptionMessage, body), status);
        }
    }
    if (successful) {
        return;
    }

    JsonQtValue result = nubokit::opt(doc, nubokit::API_KEY_RESULT);
    if (result.isNull()) {
        result = nubokit::opt(doc, nubokit::API_KEY_CODE);
    }
    if (result.isNull()) {
        throw NuboResultException(std::string(), nubokit::exitExcerpt(TextExit::ExceptionMessage, doc), status);
    }
    // A result or code that holds a secret is masked inside; a plain one, which callers compare, stays as it is.
    throw NuboResultException(
        nubokit::exitExcerpt(TextExit::ExceptionResult, result),
        nubokit::exitExcerpt(TextExit::ExceptionMessage, nubokit::optString(doc, nubokit::API_KEY_MSG)), status);
}
