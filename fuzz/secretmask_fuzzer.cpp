// The secret mask: a secret value planted under a masked name, in one of the places where secrets travel
// (a request or response header, a cookie, a query value, a JSON member with escapes, maybe inside JSON
// that is itself a string, an HTTP/2 verbose line of libcurl, a verbose line cut before its bracket), among
// arbitrary text. Neither half of the value may appear in what the request dump writes, nor in what
// maskSecretText makes of the same text.

#include "fuzzsupport.h"

#include "http/reqresdumper.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/secretmask.h"
#include "utils/deployment.h"

#include <QByteArray>
#include <QTemporaryDir>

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
const char* const ESCAPES[] = {"", "\\\"", "\\\\", "\\u0022", "\\/", " ", "\\n"};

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
        names.push_back("code");
        break;
    default:
        break;
    }
    return names;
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

bool holdsSecret(const std::string& text)
{
    return text.find(FIRST_HALF) != std::string::npos || text.find(SECOND_HALF) != std::string::npos;
}

std::string jsonMember(const std::string& name, const std::string& value, bool nested)
{
    const std::string member = "{\"" + name + "\":\"" + value + "\"}";
    if (!nested) {
        return member;
    }
    std::string escaped;
    for (char c : member) {
        if (c == '"' || c == '\\') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return "{\"data\":\"" + escaped + "\"}";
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
    // Escapes only where the value is a JSON string; elsewhere the halves touch.
    const std::string value =
        FIRST_HALF + (place == JsonMember ? ESCAPES[choice % (sizeof ESCAPES / sizeof ESCAPES[0])] : "") + SECOND_HALF;
    const bool nested = (choice & 0x80) != 0;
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
    case QueryValue:
        carrier = "https://kwel.localhost/api/x?" + without(before, "# \t\r\n") + "&" + name + "=" + value;
        info.url = carrier;
        info.reqHeaders[0] = "GET " + carrier + " HTTP/1.1";
        info.reqBody = without(after, "&") + "&" + name + "=" + value;
        break;
    case JsonMember:
        // Around the member anything but quotes and backslashes, so that the member is one in every reader's
        // eyes, however broken the text around it.
        carrier = without(before, "\"\\") + jsonMember(name, value, nested) + without(after, "\"\\");
        info.reqBody = carrier;
        info.resBody = carrier;
        info.success = false;
        break;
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

    // Nor do fillers that make a half once stripped of bytes and joined.
    std::string fillers = carrier + '\n' + info.url + '\n' + info.reqBody + '\n' + info.resBody + '\n' + info.debugInfo;
    for (const auto& lines : {info.reqHeaders, info.resHeaders}) {
        for (const std::string& line : lines) {
            fillers += '\n' + line;
        }
    }
    for (size_t found = fillers.find(value); found != std::string::npos; found = fillers.find(value, found)) {
        fillers.replace(found, value.size(), "\n");
    }
    if (holdsSecret(fillers)) {
        return 0;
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

    // Error messages and echo lines go through maskSecretText: JSON members and query values in any text.
    if (place == JsonMember || place == QueryValue) {
        const std::string masked = nubokit::maskSecretText(carrier);
        if (holdsSecret(masked)) {
            std::fprintf(stderr, "secret in maskSecretText:\n%s\n", masked.c_str());
            std::abort();
        }
    }
    return 0;
}
