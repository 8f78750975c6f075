#include "nubokit/secretexit.h"

#include <cctype>
#include <iterator>

#include "dns/httpdns.h"
#include "nubokit/api/sign/accountreqbuilder.h"
#include "nubokit/model/session/signkeypair.h"
#include "nubokit/nuboconstants.h"
#include "nubokit/secretmask.h"
#include "nubokit/secretvalues.h"
#include "utils/stringutil.h"

namespace nubokit {

const char CONFUSE_CHAR = '#';

namespace {

// What a dump header line's name says of its value.
enum class HeaderKind { Plain, Session, Authorization, Cookie, Secret };

HeaderKind headerKind(const std::string& name)
{
    if (findIgnoreCase(name, API_KEY_ZORV_SID_HEADER)) {
        return HeaderKind::Session;
    }
    if (findIgnoreCase(name, API_KEY_AUTHORIZATION)) {
        return HeaderKind::Authorization;
    }
    if (findIgnoreCase(name, "Cookie")) {
        return HeaderKind::Cookie;
    }
    return isSecretHeaderName(name) ? HeaderKind::Secret : HeaderKind::Plain;
}

std::string confuseAuthorization(bool invalidAccess, const std::string& value)
{
    if (AccountReqBuilder::isContainsAppAccessId(value) || HttpDns::isContainsLocalAccessId(value)) {
        return maskAll(value, CONFUSE_CHAR);
    }
    if (SignKeyPair::maybeZorvSigned(value)) {
        return SignKeyPair::getConfuseSignature(value, CONFUSE_CHAR, invalidAccess);
    }
    return maskAll(value, CONFUSE_CHAR);
}

// A header's value as the dump writes it: the session id masked whole (even a tail of it would narrow down a live
// credential), and so is the value of every header of a secret name.
std::string confuseValue(HeaderKind kind, bool invalidAccess, const std::string& value)
{
    switch (kind) {
    case HeaderKind::Session:
    case HeaderKind::Secret:
        return maskAll(value, CONFUSE_CHAR);
    case HeaderKind::Authorization:
        return confuseAuthorization(invalidAccess, value);
    case HeaderKind::Cookie:
        return maskSecretCookies(value, CONFUSE_CHAR);
    case HeaderKind::Plain:
        break;
    }
    return value;
}

// Whether `name` can be a header's name: a token, blanks around it allowed. Anything else before a colon (a
// "name = value" line, or a line and its continuation handed over as one) is text, not a name to keep readable.
bool isHeaderName(const std::string& name)
{
    static const std::string TOKEN_MARKS = "!#$%&'*+-.^_`|~";
    const std::string trimmed = trim(name);
    if (trimmed.empty()) {
        return false;
    }
    for (const char c : trimmed) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && TOKEN_MARKS.find(c) == std::string::npos) {
            return false;
        }
    }
    return true;
}

// One header line of a dump, masked; `kind` receives what its name says, for the lines that continue it. A line
// without a usable colon or name is text as any other.
std::string confuseHeaderLine(bool invalidAccess, const std::string& line, const SecretValues& values, HeaderKind* kind)
{
    *kind = HeaderKind::Plain;
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon != 0 && colon != line.size() - 1 && isHeaderName(line.substr(0, colon))) {
        *kind = headerKind(line.substr(0, colon));
    }
    if (*kind == HeaderKind::Plain) {
        return maskSecretDumpText(line, CONFUSE_CHAR, values);
    }
    // The name still passes the call's values: a token may be one of them.
    return maskSecretDumpText(line.substr(0, colon + 1), CONFUSE_CHAR, values) +
        maskSecretDumpText(confuseValue(*kind, invalidAccess, line.substr(colon + 1)), CONFUSE_CHAR, values);
}

// A line that goes on with the value of the header line before it (it begins with a blank): masked as that
// header's value, its blanks and line end kept.
std::string confuseContinuation(HeaderKind kind, bool invalidAccess, const std::string& line,
                                const SecretValues& values)
{
    size_t begin = 0;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) {
        ++begin;
    }
    size_t end = line.size();
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    return line.substr(0, begin) +
        maskSecretDumpText(confuseValue(kind, invalidAccess, line.substr(begin, end - begin)), CONFUSE_CHAR, values) +
        line.substr(end);
}

bool continuesHeader(const std::string& line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string dumpHeaders(const std::vector<std::string>& lines, bool reply, bool invalidAccess,
                        const SecretValues& values)
{
    std::string text;
    bool first = true;
    HeaderKind previous = HeaderKind::Plain;
    for (const std::string& line : lines) {
        if (reply && isEmpty(line, true)) {
            continue;
        }
        // A reply's lines are written without the white space around them, but a blank before one still tells
        // that it goes on with the header before it.
        const std::string current = reply ? trim(line) : line;
        if (!first) {
            text += NEW_LINE_NO_RETURN;
        }
        first = false;
        if (continuesHeader(line) && previous != HeaderKind::Plain) {
            text += confuseContinuation(previous, invalidAccess, current, values);
        } else {
            text += confuseHeaderLine(invalidAccess, current, values, &previous);
        }
    }
    return text;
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
        return textLine.substr(0, open + 1) + name + ": " + confuseValue(headerKind(name), invalidAccess, value) +
            (closed ? "]" : "");
    }
    return textLine;
}

std::string debugText(bool invalidAccess, const std::string& debugInfo, const SecretValues& values)
{
    std::string text;
    std::vector<std::string> lines;
    split(trim(debugInfo), '\n', std::back_inserter(lines));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        std::string textLine = lines[i];
        const bool carriageReturn = !textLine.empty() && textLine.back() == '\r';
        if (carriageReturn) {
            textLine.pop_back();
        }
        text += confuseBracketedHeader(invalidAccess, textLine);
        if (carriageReturn) {
            text += '\r';
        }
    }
    return maskSecretDumpText(text, CONFUSE_CHAR, values);
}

} // namespace

ExitText maskForExit(TextExit exit, const std::string& text)
{
    return maskForExit(exit, text, callSecretValues());
}

ExitText maskForExit(TextExit exit, const std::string& text, const SecretValues& values, bool invalidAccess)
{
    switch (exit) {
    case TextExit::LogLine:
    case TextExit::ExceptionResult:
    case TextExit::ExceptionMessage:
    case TextExit::EventField:
        return ExitText(maskSecretText(text, values));
    case TextExit::DumpText:
        return ExitText(maskSecretDumpText(text, CONFUSE_CHAR, values));
    case TextExit::DumpDebugText:
        return ExitText(debugText(invalidAccess, text, values));
    case TextExit::DumpRequestHeaders:
    case TextExit::DumpReplyHeaders: {
        std::vector<std::string> lines;
        split(text, '\n', std::back_inserter(lines));
        return maskForExit(exit, lines, values, invalidAccess);
    }
    }
    return ExitText(maskSecretText(text, values));
}

ExitText maskForExit(TextExit exit, const std::vector<std::string>& lines, const SecretValues& values,
                     bool invalidAccess)
{
    if (exit == TextExit::DumpRequestHeaders || exit == TextExit::DumpReplyHeaders) {
        return ExitText(dumpHeaders(lines, exit == TextExit::DumpReplyHeaders, invalidAccess, values));
    }
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += (i > 0 ? "\n" : "") + lines[i];
    }
    return maskForExit(exit, joined, values, invalidAccess);
}

std::string exitExcerpt(TextExit exit, const std::string& text)
{
    const SecretValues values = callSecretValues();
    const std::string head = secretSafeHead(text, 0, replyHead(text).size(), values, 0);
    return maskForExit(exit, head, values).text() + replyLengthNote(text);
}

std::string exitExcerpt(TextExit exit, const JsonQtValue& value)
{
    const SecretValues values = callSecretValues();
    return jsonExcerpt(value, values, [&](const std::string& head) { return maskForExit(exit, head, values).text(); });
}

} // namespace nubokit
