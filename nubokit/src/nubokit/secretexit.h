#ifndef NUBOKIT_SECRETEXIT_H
#define NUBOKIT_SECRETEXIT_H

// The ways out of the SDK. Every text that leaves it passes the mask of its exit on the way: every rule of
// secretmask.h and every secret value of the call on this thread and of the proxies (secretvalues.h). No exit
// keeps a narrower rule of its own; they differ only in how they write what they mask, so that the log, the
// dump and the events read as they always did.
//
// Each place where text goes out takes it from here: the task log takes an ExitText or masks what it is given as
// a log line (NuboTaskLog), the usage-event sender masks each field (NuboInfoCollectBase::packCollectInfoUrl), a
// task masks the failure before its listener hears it (NuboTask), the request dump masks each of its parts
// (DefaultDumpHandlerImpl), and every exception built from a reply or from libcurl's text is built from
// exitExcerpt or maskForExit. A new way out is a new TextExit here.
//
// Every function may be called from any thread.

#include <string>
#include <utility>
#include <vector>

class JsonQtValue;

namespace nubokit {

class SecretValues;

// What a masked character of a dump becomes.
extern const char CONFUSE_CHAR;

enum class TextExit {
    // A line of the task log or of the SDK's diagnostics (lcNubokit): a masked value becomes "***".
    LogLine,
    // An exception's result and its message, as a caller hears them, thrown to it or through its callback: "***".
    // A result without a secret form, such as an error code, comes out exactly as it went in: callers compare them.
    ExceptionResult,
    ExceptionMessage,
    // A parameter of a usage event: "***".
    EventField,
    // A part of a request dump (its URL, a body, libcurl's error text): secret JSON members removed, every other
    // masked character '#'.
    DumpText,
    // libcurl's verbose text in a dump: as DumpText, and the headers of its HTTP/2 lines as DumpRequestHeaders.
    DumpDebugText,
    // The header lines of a request (as sent) or of a reply (blank ones left out, the others trimmed) in a dump:
    // the session id, Authorization values, secret cookies and every header of a secret name '#' for each
    // character (an Authorization signature of the SDK's keeps part of its access id readable), the lines that
    // continue such a header too, and the rest of each line as DumpText.
    DumpRequestHeaders,
    DumpReplyHeaders,
};

// A text that has passed the mask of its exit. Only the exits make one, so that whatever takes an ExitText takes a
// masked text.
class ExitText {
public:
    const std::string& text() const { return m_text; }
    // A text of the program's own (a fixed word, a number, a note it writes), which holds nothing from outside,
    // before or after a masked one.
    friend ExitText operator+(const char* own, const ExitText& masked) { return ExitText(own + masked.m_text); }
    friend ExitText operator+(const ExitText& masked, const std::string& own) { return ExitText(masked.m_text + own); }

private:
    explicit ExitText(std::string text) : m_text(std::move(text)) {}
    friend ExitText maskForExit(TextExit exit, const std::string& text, const SecretValues& values, bool invalidAccess);
    friend ExitText maskForExit(TextExit exit, const std::vector<std::string>& lines, const SecretValues& values,
                                bool invalidAccess);

    std::string m_text;
};

// `text` masked for `exit`, by every rule and by the values of the call on this thread and of the proxies
// (callSecretValues).
ExitText maskForExit(TextExit exit, const std::string& text);
// The same with the values given. `invalidAccess`: a dump of a failure whose reply names an invalid access id,
// for which a signature of the SDK's keeps its whole access id readable.
ExitText maskForExit(TextExit exit, const std::string& text, const SecretValues& values, bool invalidAccess = false);
// Lines of one text (the header lines of a dump, each with its own line end or none), masked for `exit` and
// joined by "\n".
ExitText maskForExit(TextExit exit, const std::vector<std::string>& lines, const SecretValues& values,
                     bool invalidAccess);

// What an exception carries of a reply's text or of a parsed reply (objects and arrays as compact JSON): the head
// that replyHead keeps, masked for `exit` by every rule and by the values of the call on this thread, and the note
// of its length. A parsed reply is written only as far as its head.
std::string exitExcerpt(TextExit exit, const std::string& text);
std::string exitExcerpt(TextExit exit, const JsonQtValue& value);

} // namespace nubokit

#endif
