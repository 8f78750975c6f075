// The secret mask: a secret value planted under a masked name, in one of the places where secrets travel
// (a request or response header, a cookie, a query value after any separator with its name %-escaped, a JSON
// member with escapes in its name and value, inside JSON that is itself a string up to four levels deep, a URL
// in a JSON string, an XML element spelled with a prefix, attributes or CDATA, as a child element's or an
// attribute's value, or named "Token-N", an HTTP/2 verbose line of libcurl, a verbose line cut before its bracket,
// the user information of a URL, plainly or %-escaped into a query, a "name: value" or "name = value" line of a
// text page under a secret or vendor-prefixed header name, its value maybe going on in a continuation line), or
// planted with no name at all as a secret value of the call, plainly, %-escaped or JSON-escaped, among arbitrary
// text. Neither half of the value may appear in what the request dump writes, nor in what maskSecretText,
// maskedReplyExcerpt or the exits of exceptions (with the form cut anywhere by the end of the excerpt) and, for the
// URL forms, maskSecretUrlParts make of the same text.

#include "fuzzsupport.h"

#include "http/reqresdumper.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretmask.h"
#include "nubokit/secretvalues.h"
#include "utils/deployment.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The planted value is made of two halves, with an escape or nothing between them: a mask that stops at an
// escaped quote lets the second half through.
const std::string FIRST_HALF = "S3cr3tF1rst";
const std::string SECOND_HALF = "S3cr3tS3c0nd";
const char* const ESCAPES[] = {"", "\\\"", "\\\\", "\\u0022", "\\/", " ", "\\n", "\\ud83d\\ude00", "\\u005c"};

// Blocks of the request dump as the log queue hands them over.
class Capture final : public NuboLogTask::ILogWrite {
public:
    void writeLogs(const std::vector<NuboLogTask::LogInfo>& batches) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const NuboLogTask::LogInfo& info : batches) {
            for (const std::string& piece : info.logs) {
                m_text += piece;
            }
        }
        m_changed.notify_all();
    }
    // Everything written since the last call, once `end` is among it.
    std::string take(const std::string& end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool arrived =
            m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_text.find(end) != std::string::npos; });
        FUZZ_CHECK(arrived);
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

std::shared_ptr<Capture> capture;

enum Place {
    RequestHeader,
    ResponseHeader,
    Authorization,
    CookieLine,
    QueryValue,
    JsonMember,
    VerboseLine,
    CutVerboseLine,
    QueryInJson,
    XmlElement,
    UserInfo,
    TextLine,
    ByValue,
    PlaceCount,
};

// The names a value is masked under in `place`, spelled as the mask's rules expect them.
std::vector<std::string> namesFor(Place place)
{
    std::vector<std::string> names = nubokit::secretNames();
    switch (place) {
    case RequestHeader:
    case ResponseHeader:
    case VerboseLine:
    case CutVerboseLine:
        names.push_back("ZORV-Sid");
        names.push_back("Authorization");
        break;
    case QueryValue:
    case QueryInJson:
        names.push_back("code");
        break;
    case TextLine:
        // Header names that end in a secret word after a '-'.
        for (const std::string& word : nubokit::secretNames()) {
            names.push_back("X-Auth-" + word);
        }
        names.push_back("x-oss-security-token");
        names.push_back("ZORV-Sid");
        break;
    default:
        break;
    }
    return names;
}

// The value as a text beside it may spell it, chosen by `spelling`: as it is, its bytes that `bits` choose %-escaped
// (in either case of hex digits), or escaped into a JSON string at one to three levels ("\u0053", "\\u0053").
// `split` receives where the spelling of the first half ends.
std::string spelledValue(const std::string& value, uint8_t spelling, uint8_t bits, size_t* split)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i == FIRST_HALF.size()) {
            *split = out.size();
        }
        const unsigned char c = static_cast<unsigned char>(value[i]);
        char escape[16];
        if ((spelling & 3) == 0 || !(bits & (1u << (i % 8)))) {
            out.push_back(static_cast<char>(c));
        } else if ((spelling & 3) == 1) {
            std::snprintf(escape, sizeof escape, (spelling & 4) ? "%%%02x" : "%%%02X", c);
            out += escape;
        } else {
            out += std::string(((spelling >> 2) & 3) == 0 ? 1 : ((spelling >> 2) & 3) * 2 - 1, '\\');
            std::snprintf(escape, sizeof escape, (spelling & 0x10) ? "u%04x" : "u%04X", c);
            out += escape;
        }
    }
    return out;
}

// A name in the letter case that `bits` choose.
std::string spelled(std::string name, uint8_t bits)
{
    for (size_t i = 0; i < name.size(); ++i) {
        if (bits & (1u << (i % 8))) {
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        }
    }
    return name;
}

std::string without(std::string text, const char* bytes)
{
    std::string out;
    for (char c : text) {
        if (c == '\0' || !std::strchr(bytes, c)) {
            out.push_back(c);
        }
    }
    return out;
}

// The halves as a by-value plant spells them, when it does.
std::string spelledFirst;
std::string spelledSecond;
size_t spelledSplit = 0;

bool holdsSecret(const std::string& text)
{
    return text.find(FIRST_HALF) != std::string::npos || text.find(SECOND_HALF) != std::string::npos ||
        (!spelledFirst.empty() && text.find(spelledFirst) != std::string::npos) ||
        (!spelledSecond.empty() && text.find(spelledSecond) != std::string::npos);
}

// `name` with the characters that `bits` choose (one bit for each of four in turn) written as escapes:
// "\u0074" in JSON, "%74" in a query.
std::string escapedName(const std::string& name, uint8_t bits, bool json)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (bits & (1u << (i % 4))) {
            char escape[8];
            std::snprintf(escape, sizeof escape, json ? "\\u%04x" : "%%%02X", static_cast<unsigned char>(name[i]));
            out += escape;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

// `text` as a JSON writer puts it in a string: quotes as \" (or \u0022), control characters as \u escapes,
// and, as some writers do, '/' as \/ and '&' as \u0026.
std::string jsonString(const std::string& text, bool unicodeQuotes, bool urlWriter)
{
    std::string out;
    for (char c : text) {
        if (c == '"') {
            out += unicodeQuotes ? "\\u0022" : "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (urlWriter && c == '/') {
            out += "\\/";
        } else if ((urlWriter && c == '&') || static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// `json` held as a string in another JSON text, `levels` times over.
std::string nested(std::string json, int levels, bool unicodeQuotes)
{
    for (int level = 0; level < levels; ++level) {
        json = "{\"data\":\"" + jsonString(json, unicodeQuotes && level == 0, false) + "\"}";
    }
    return json;
}

// The separators a query name follows.
const char* const QUERY_SEPARATORS[] = {"&", "#", ";", "&amp;"};

// An XML element of that name holding the value, shaped by `spelling` and `shape`: a namespace prefix, CDATA,
// attributes in the start tag; the name numbered ("Token-3"), the value in a child element or in an attribute.
std::string xmlElement(const std::string& name, const std::string& value, uint8_t spelling, uint8_t shape)
{
    const char* const startTagTails[] = {"", "\tx=\"1\"", " ", "\n a='>' b=\"2\" "};
    const std::string tag =
        ((spelling & 0x80) ? "ns1:" : "") + name + ((shape & 1) ? "-" + std::to_string(shape % 10) : "");
    if (shape & 4) {
        return "<" + tag + startTagTails[(spelling >> 4) & 3] + " value=\"" + value + "\"/>";
    }
    std::string content = (spelling & 0x40) ? "<![CDATA[" + value + "]]>" : value;
    if (shape & 2) {
        content = "<Value a=\"1\">" + content + "</Value><Other/>";
    }
    return "<" + tag + startTagTails[(spelling >> 4) & 3] + ">" + content + "</" + tag + ">";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    // The access ids decide which Authorization values keep their access id readable.
    static QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/deployment.json";
    std::ofstream(path) << R"({"appKeyPair": {"accessId": "AKOSTRELFUZZ00000001", "secretKey": "s"},)"
                        << R"( "httpDns": {"accessId": "ostrl"}})";
    Deployment::loadFrom(path);
    NuboConfig::instance();
    capture = std::make_shared<Capture>();
    NuboLogTask::setLogWrite(capture);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static unsigned long serial = 0;
    fuzz::Input input(data, size);
    const Place place = static_cast<Place>(input.byte() % PlaceCount);
    const std::vector<std::string> names = namesFor(place);
    const std::string name = spelled(names[input.byte() % names.size()], input.byte());
    const uint8_t choice = input.byte();
    // How the form is spelled: the low four bits choose the name's characters written as escapes; the high ones
    // the separator of a query, further levels of JSON in strings, or how an XML element is written.
    const uint8_t spelling = input.byte();
    // Where the end of an excerpt cuts the form.
    const uint8_t cut = input.byte();
    // Escapes only where the value is a JSON string; elsewhere the halves touch.
    const std::string value =
        FIRST_HALF + (place == JsonMember ? ESCAPES[choice % (sizeof ESCAPES / sizeof ESCAPES[0])] : "") + SECOND_HALF;
    const int levels = ((choice & 0x80) ? 1 : 0) + ((spelling >> 4) & 3);
    const bool unicodeQuotes = (choice & 0x20) != 0;
    // The value as the carrier spells it: what stands between the halves is escaped with the text around it.
    std::string planted = value;
    if (place == JsonMember || place == QueryInJson) {
        std::string between = place == JsonMember
            ? value.substr(FIRST_HALF.size(), value.size() - FIRST_HALF.size() - SECOND_HALF.size())
            : jsonString("/", false, true);
        for (int level = 0; level < levels; ++level) {
            between = jsonString(between, unicodeQuotes && level == 0, false);
        }
        planted = FIRST_HALF + between + SECOND_HALF;
    }
    spelledFirst.clear();
    spelledSecond.clear();
    if (place == ByValue) {
        spelledFirst = spelledValue(value, spelling, choice, &spelledSplit);
        spelledSecond = spelledFirst.substr(spelledSplit);
        spelledFirst.resize(spelledSplit);
        planted = spelledFirst + spelledSecond;
    } else if (place == TextLine && (choice & 1)) {
        planted = FIRST_HALF + "\r\n " + SECOND_HALF;
    }
    std::string before = input.text();
    std::string after = input.text();
    const std::string other = input.rest();
    if (holdsSecret(before + '\n' + after + '\n' + other)) {
        return 0;
    }

    ReqResDumper::DumpInfo info;
    info.url = "https://kwel.localhost/api/x";
    info.method = "POST";
    info.success = (choice & 0x40) != 0;
    info.httpCode = 200;
    info.nonHttpInfo.name = "fuzz" + std::to_string(++serial);
    info.reqHeaders = {"POST /api/x HTTP/1.1", other};
    info.resHeaders = {"HTTP/1.1 200 OK\r\n", other};
    info.reqBody = other;
    info.resBody = other;
    info.debugInfo = other;

    // The text that carries the secret; one line, so that cutting lines never splits it.
    std::string carrier;
    switch (place) {
    case RequestHeader:
    case ResponseHeader:
        carrier = name + ":" + without(before, "\r\n") + value + without(after, "\r\n");
        (place == RequestHeader ? info.reqHeaders : info.resHeaders).push_back(carrier);
        break;
    case Authorization:
        // The access id between the first two colons stays readable by design; the value never takes its place.
        carrier = spelled("authorization", choice) + ": " + without(before, ":\r\n") +
            ":AKOSTRELFUZZ00000001:" + value + without(after, "\r\n");
        info.reqHeaders.push_back(carrier);
        break;
    case CookieLine:
        carrier = "Cookie: " + without(before, "\r\n") + "; " + name + "=" + value + without(after, ";\r\n");
        info.reqHeaders.push_back(carrier);
        break;
    case QueryValue: {
        const std::string parameter =
            QUERY_SEPARATORS[(spelling >> 4) & 3] + escapedName(name, spelling, false) + "=" + value;
        carrier = "https://kwel.localhost/api/x?" + without(before, "# \t\r\n") + parameter;
        info.url = carrier;
        info.reqHeaders[0] = "GET " + carrier + " HTTP/1.1";
        info.reqBody = without(after, "&") + parameter;
        break;
    }
    case JsonMember:
        // Around the member anything but quotes and backslashes, so that the member is one in every reader's
        // eyes, however broken the text around it.
        carrier = without(before, "\"\\") +
            nested("{\"" + escapedName(name, spelling, true) + "\":\"" + value + "\"}", levels, unicodeQuotes) +
            without(after, "\"\\");
        info.reqBody = carrier;
        info.resBody = carrier;
        info.success = false;
        break;
    case QueryInJson: {
        // A URL that a JSON writer put in a string, maybe itself held in JSON strings.
        const std::string url = "https://kwel.localhost/cb?" + before + "&" + escapedName(name, spelling, false) + "=" +
            FIRST_HALF + "/" + SECOND_HALF + "&" + after;
        carrier = nested("{\"cb\":\"" + jsonString(url, false, true) + "\"}", levels, unicodeQuotes);
        info.reqBody = carrier;
        info.resBody = carrier;
        info.success = false;
        break;
    }
    case XmlElement:
        carrier = before + xmlElement(name, value, spelling, choice) + after;
        info.resBody = carrier;
        info.success = false;
        break;
    case UserInfo: {
        // A URL with a password, or such a URL %-escaped into a query value.
        // A user name as a URL may hold one: nothing that ends an authority in free text (white space included).
        const std::string user = without(before, ":@/?#\\ \t\r\n\v\f\"'<>&%");
        const std::string url = "https://" + user + ":" + value + "@kwel.localhost/p";
        carrier = (choice & 1)
            ? "https://kwel.localhost/cb?next=https%3A%2F%2F" + user + "%3A" + value + "%40h.localhost%2Fp&k=1"
            : url;
        info.url = carrier;
        info.resHeaders.push_back("Location: " + carrier);
        info.debugInfo = "Connected to " + carrier + "\n" + other;
        info.resBody = without(after, "\r\n") + " " + carrier;
        info.success = false;
        break;
    }
    case TextLine: {
        // A line of a text page, maybe with the second half on the line that continues it.
        const char* const separators[] = {": ", ":", " = ", "\t:\t"};
        const std::string line = name + separators[spelling & 3] + FIRST_HALF +
            ((choice & 1) ? "\r\n " + SECOND_HALF : SECOND_HALF) + without(after, "\r\n<\"'\\");
        carrier = without(before, "\r\n") + "\n" + line + "\n" + other;
        info.resBody = carrier;
        info.debugInfo = carrier;
        info.resHeaders.push_back(line + "\r\n");
        info.success = false;
        break;
    }
    case ByValue: {
        // No name before it: the value is the call's own. Nor a colon or a bracket around it, which could make it
        // the readable access id of a signature.
        carrier = without(before, ":[\r\n") + planted + without(after, ":[\r\n");
        info.secretValues = {value};
        info.url = "https://kwel.localhost/x?note=" + carrier;
        info.reqBody = carrier;
        info.resBody = carrier;
        info.debugInfo = carrier + "\n" + other;
        info.curlErrBufferData = carrier;
        info.resHeaders.push_back("X-Note: " + carrier);
        info.success = false;
        break;
    }
    case VerboseLine:
    case CutVerboseLine:
        carrier = ((choice & 1) ? "[HTTP/2] [1] [" : "h2h3 [") + name + ": " + without(after, "\r\n]") + value +
            (place == VerboseLine ? "]" : "");
        info.debugInfo = without(before, "\r\n") + "\n" + carrier + (place == VerboseLine ? "\n" + other : "");
        info.success = false;
        break;
    default:
        break;
    }

    // Nor do fillers that make a half once stripped of bytes, joined, or closed up where the dump removes a member.
    std::vector<std::string> fillers = {carrier, info.url, info.reqBody, info.resBody, info.debugInfo};
    fillers.insert(fillers.end(), info.reqHeaders.begin(), info.reqHeaders.end());
    fillers.insert(fillers.end(), info.resHeaders.begin(), info.resHeaders.end());
    std::string joined;
    for (std::string& filler : fillers) {
        for (size_t found = filler.find(planted); found != std::string::npos; found = filler.find(planted, found)) {
            filler.replace(found, planted.size(), "\n");
        }
        joined += filler + '\n';
    }
    fillers.push_back(joined);
    for (const std::string& filler : fillers) {
        std::string removed = filler;
        nubokit::removeSecretMembers(&removed);
        if (holdsSecret(filler) || holdsSecret(removed)) {
            return 0;
        }
    }

    DefaultDumpHandlerImpl handler;
    handler.setDumpAll(true);
    handler.handleDumpInfo(info);
    const std::string written = capture->take("<--req, end(");
    if (holdsSecret(written)) {
        std::fprintf(stderr, "secret written:\n%s\n",
                     QByteArray::fromStdString(written).replace(char(0), "\\0").constData());
        std::abort();
    }

    // Error messages, log lines and event fields go through maskSecretText (a reply's through the exits' excerpt):
    // every form whose rules read free text, and the call's own values. The URL forms go through
    // maskSecretUrlParts too.
    if (place == JsonMember || place == QueryValue || place == QueryInJson || place == XmlElement ||
        place == UserInfo || place == TextLine || place == ByValue) {
        const std::vector<std::string> callValues =
            place == ByValue ? std::vector<std::string>{value} : std::vector<std::string>();
        const std::string masked = nubokit::maskSecretText(carrier, nubokit::SecretValues(callValues));
        if (holdsSecret(masked)) {
            std::fprintf(stderr, "secret in maskSecretText:\n%s\n", masked.c_str());
            std::abort();
        }
        // A carrier nested deep may be longer than an excerpt.
        const size_t kept = std::min<size_t>(cut * (carrier.size() + 1) / 256, nubokit::REPLY_EXCERPT_BYTES);
        const std::string reply = std::string(nubokit::REPLY_EXCERPT_BYTES - kept, ' ') + carrier;
        std::string excerpt;
        {
            const nubokit::CallSecretScope call(callValues);
            excerpt = nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply);
        }
        if (place != ByValue) {
            excerpt += "\n" + nubokit::maskedReplyExcerpt(reply);
        }
        if (holdsSecret(excerpt)) {
            std::fprintf(stderr, "secret in an excerpt:\n%s\n", excerpt.c_str());
            std::abort();
        }
    }
    if (place == QueryValue || place == QueryInJson || place == UserInfo) {
        const std::string masked = nubokit::maskSecretUrlParts(carrier, '#');
        if (holdsSecret(masked)) {
            std::fprintf(stderr, "secret in maskSecretUrlParts:\n%s\n", masked.c_str());
            std::abort();
        }
    }
    return 0;
}
