#include "nubokit/secretmask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "json/jsonqtvalue.h"
#include "json/jsonutil.h"
#include "utils/stringutil.h"

namespace nubokit {

const char* const SECRET_MASK = "***";

namespace {

const char* const SECRET_NAMES[] = {
    "password",
    "zorv_sid",
    "secretkey",
    "secret_key",
    "token",
    "access_token",
    "refresh_token",
    "ssid",
    "mac_key",
    "smscode",
    "sessiontoken",
    "secure_key",
    "chkcode",
    "appkey",
    "x-amz-security-token",
    "uptoken",
    // The Sx3 store's request signatures that upload answers carry.
    "authorization",
    // The session id under which the file preview page signs in.
    "sid",
};

// The query name of the OAuth authorisation code; as a JSON member "code" is the service's error code.
const char* const OAUTH_CODE_NAME = "code";

// The session id (or, after "exchange/", the exchange token) is the path segment after this prefix.
const char* const SESSION_PATH = "/api/session/";
const char* const SESSION_PATH_SUBFOLDERS[] = {"redirect", "exchange"};
// The document service takes the session id in the clear after this prefix.
const char* const USER_REDIRECT_PATH = "/api/users/redirect/";

// A name of the list is never longer than this.
const size_t MAX_SECRET_NAME_LENGTH = 24;

// Whether the `length` bytes at `name` spell a secret name, letter case ignored.
bool spellsSecretName(const char* name, size_t length)
{
    if (length == 0 || length > MAX_SECRET_NAME_LENGTH) {
        return false;
    }
    // Read for every quote of a text: the lengths are measured once.
    static const std::vector<size_t>* const lengths = [] {
        auto* measured = new std::vector<size_t>;
        for (const char* secret : SECRET_NAMES) {
            measured->push_back(std::strlen(secret));
        }
        return measured;
    }();
    for (size_t i = 0; i < lengths->size(); ++i) {
        if ((*lengths)[i] == length && isEqualsIgnoreCase(name, SECRET_NAMES[i], length)) {
            return true;
        }
    }
    return false;
}

// Whether a query parameter of that (decoded) name carries a secret (isSecretQueryName).
bool spellsSecretQueryName(const char* name, size_t length)
{
    const size_t codeLength = std::strlen(OAUTH_CODE_NAME);
    return spellsSecretName(name, length) ||
        (length == codeLength && isEqualsIgnoreCase(name, OAUTH_CODE_NAME, codeLength));
}

// A byte that a secret name may hold: the rest end the reading of a name early.
bool isSecretNameByte(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// The first place at or after `from` where `needle` (lower case, beginning with a character that is no letter)
// stands in `text`, letter case ignored.
size_t findIgnoringCase(const std::string& text, const char* needle, size_t from)
{
    const size_t length = std::strlen(needle);
    for (size_t at = text.find(needle[0], from); at != std::string::npos; at = text.find(needle[0], at + 1)) {
        if (at + length > text.size()) {
            return std::string::npos;
        }
        if (isEqualsIgnoreCase(text.c_str() + at, needle, length)) {
            return at;
        }
    }
    return std::string::npos;
}

// Where a query value or a path segment ends in free text.
bool endsUrlPart(char c)
{
    switch (c) {
    case '&':
    case '#':
    case '"':
    case '\'':
    case '<':
    case '>':
    case '[':
    case ']':
    case '\\':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

size_t urlPartEnd(const std::string& text, size_t from, bool stopAtSlash)
{
    size_t end = from;
    while (end < text.size() && !endsUrlPart(text[end]) && !(stopAtSlash && (text[end] == '/' || text[end] == '?'))) {
        ++end;
    }
    return end;
}

// The end of a query value. In a URL held in a JSON string an escape ends the value ("\"", "\u0026"), except
// "\/", which JSON writers put for every '/' and which the value goes on after.
size_t queryValueEnd(const std::string& text, size_t from)
{
    size_t end = from;
    for (;;) {
        end = urlPartEnd(text, end, false);
        if (end == text.size() || text[end] != '\\') {
            return end;
        }
        const size_t escaped = text.find_first_not_of('\\', end);
        if (escaped == std::string::npos || text[escaped] != '/') {
            return end;
        }
        end = escaped + 1;
    }
}

void maskRange(std::string& text, size_t begin, size_t end, char mask)
{
    for (size_t i = begin; i < end && i < text.size(); ++i) {
        text[i] = mask;
    }
}

// The first `wanted` at or after a position, for positions that only grow: each byte is looked at once.
class ForwardFinder {
public:
    ForwardFinder(const std::string& text, char wanted) : m_text(text), m_wanted(wanted) {}

    size_t from(size_t position)
    {
        if (!m_searched || (m_found != std::string::npos && m_found < position)) {
            m_found = m_text.find(m_wanted, position);
            m_searched = true;
        }
        return m_found;
    }

private:
    const std::string& m_text;
    char m_wanted;
    bool m_searched = false;
    size_t m_found = std::string::npos;
};

// The first byte at or after a position that is one of a few wanted ones, for positions that only grow. Where
// the wanted bytes are frequent, one search for all of them costs less than a search for each: sixteen bytes
// are compared with all of them at once.
class AnyByteFinder {
public:
    // `wanted`: the bytes looked for.
    AnyByteFinder(const std::string& text, const char* wanted) : m_text(text)
    {
        for (const char* c = wanted; *c; ++c) {
            m_table[static_cast<unsigned char>(*c)] = true;
#if defined(__SSE2__)
            // With more bytes than a block is compared with, the table alone answers.
            if (m_count < MAX_NEEDLES) {
                m_needles[m_count] = _mm_set1_epi8(*c);
            }
            ++m_count;
#endif
        }
    }

    size_t from(size_t position)
    {
        if (!m_searched || (m_found != std::string::npos && m_found < position)) {
            m_found = find(position);
            m_searched = true;
        }
        return m_found;
    }

private:
    size_t find(size_t at) const
    {
        const char* const data = m_text.data();
        const size_t size = m_text.size();
#if defined(__SSE2__)
        for (; m_count <= MAX_NEEDLES && at + 16 <= size; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            __m128i hits = _mm_setzero_si128();
            for (int i = 0; i < m_count; ++i) {
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, m_needles[i]));
            }
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0) {
                return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            }
        }
#endif
        for (; at < size; ++at) {
            if (m_table[static_cast<unsigned char>(data[at])]) {
                return at;
            }
        }
        return std::string::npos;
    }

    const std::string& m_text;
    bool m_table[256] = {};
#if defined(__SSE2__)
    static const int MAX_NEEDLES = 8;
    __m128i m_needles[MAX_NEEDLES];
    int m_count = 0;
#endif
    bool m_searched = false;
    size_t m_found = std::string::npos;
};

// Whether `text` holds `part` at `at`.
bool holdsAt(const std::string& text, size_t at, const char* part)
{
    return text.compare(at, std::strlen(part), part) == 0;
}

// Where a query name that starts at `at` begins: after '?', '&', '#' and ';' (the last ends "&amp;" in XML
// text), after "\u0026" (an '&' escaped into a JSON string, behind as many backslashes as the string's level
// has), and at the start of a line. npos when none begins there.
size_t queryNameBegin(const std::string& text, size_t at)
{
    switch (text[at]) {
    case '?':
    case '&':
    case '#':
    case ';':
        return at + 1;
    case '\\': {
        if (at > 0 && text[at - 1] == '\\') {
            return std::string::npos;
        }
        size_t u = at + 1;
        while (u < text.size() && text[u] == '\\') {
            ++u;
        }
        return holdsAt(text, u, "u0026") ? u + 5 : std::string::npos;
    }
    default:
        return at == 0 || text[at - 1] == '\n' ? at : std::string::npos;
    }
}

// Reads the query name from `begin` as a server decodes it (%-escapes, '+' for a space): where the '=' after
// it stands, when the name is a secret one; npos otherwise. A name longer than any secret's is not read to
// its end.
size_t secretQueryNameEnd(const std::string& text, size_t begin)
{
    char name[MAX_SECRET_NAME_LENGTH + 1];
    size_t length = 0;
    size_t i = begin;
    while (i < text.size() && length <= MAX_SECRET_NAME_LENGTH) {
        char c = text[i];
        if (c == '=') {
            return spellsSecretQueryName(name, length) ? i : std::string::npos;
        }
        if (c == '?' || endsUrlPart(c)) {
            return std::string::npos;
        }
        if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            c = static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 3;
        } else {
            c = c == '+' ? ' ' : c;
            ++i;
        }
        name[length++] = c;
    }
    return std::string::npos;
}

void maskQueryValues(std::string& text, char mask)
{
    // Only the places where a name may start are looked at: after a separator, and after a line's end.
    AnyByteFinder starts(text, "?&#;\\\n");
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i + 1;
        while (text[i] == '\\' && next < text.size() && text[next] == '\\') {
            ++next; // a run of backslashes is read from its first one
        }
        const size_t nameBegin = queryNameBegin(text, i);
        if (nameBegin != std::string::npos) {
            const size_t equals = secretQueryNameEnd(text, nameBegin);
            if (equals != std::string::npos) {
                const size_t valueEnd = queryValueEnd(text, equals + 1);
                maskRange(text, equals + 1, valueEnd, mask);
                next = std::max(valueEnd, next);
            }
        }
        // The next separator at or after `next`, or the start of a line that ends at or after `next` - 1.
        for (i = starts.from(next - 1); i != std::string::npos; i = starts.from(i + 1)) {
            if (text[i] == '\n') {
                ++i;
                break;
            }
            if (i >= next) {
                break;
            }
        }
    }
}

// Masks the segment after every `prefix`; with `subfolders`, the segment after one of them when it comes
// first.
void maskSegmentsAfter(std::string& text, const char* prefix, const std::vector<const char*>& subfolders, char mask)
{
    const size_t prefixLength = std::strlen(prefix);
    size_t found = findIgnoringCase(text, prefix, 0);
    while (found != std::string::npos) {
        size_t begin = found + prefixLength;
        size_t end = urlPartEnd(text, begin, true);
        for (const char* subfolder : subfolders) {
            const size_t length = std::strlen(subfolder);
            if (end - begin == length && isEqualsIgnoreCase(text.c_str() + begin, subfolder, length) &&
                end < text.size() && text[end] == '/') {
                begin = end + 1;
                end = urlPartEnd(text, begin, true);
                break;
            }
        }
        maskRange(text, begin, end, mask);
        found = findIgnoringCase(text, prefix, end);
    }
}

void maskSessionSegments(std::string& text, char mask)
{
    maskSegmentsAfter(text, SESSION_PATH, {std::begin(SESSION_PATH_SUBFOLDERS), std::end(SESSION_PATH_SUBFOLDERS)},
                      mask);
    maskSegmentsAfter(text, USER_REDIRECT_PATH, {}, mask);
}

// JSON may stand escaped in a JSON string, that string in another, and so on. Level 0 is the text as it
// stands; what the string escapes of level n decode to is level n + 1. A character read at a level was
// either decoded there or comes through from a lower level as it was: a quote decoded at level n bounds a
// string of level n, one of a lower level ends the string that holds all of level n. Nothing is decoded
// ahead: each character is read where it stands, through as many levels as asked for, so a text is searched
// at every level in one pass over it.
struct JsonChar {
    int value;   // the byte, or the character an escape stands for; OTHER_CHAR, NO_CHAR
    int level;   // where it was decoded
    size_t next; // where the character after it begins
};

// A character beyond ASCII, or a broken escape: no name holds one.
const int OTHER_CHAR = 0x110000;
// The text ends (also inside an escape).
const int NO_CHAR = -1;

JsonChar readEscapedJsonChar(const std::string& text, int level, size_t at);

// One character at `level`. Only a backslash starts an escape: every other byte is itself at every level.
inline JsonChar readJsonChar(const std::string& text, int level, size_t at)
{
    if (at < text.size() && (level == 0 || text[at] != '\\')) {
        return {static_cast<unsigned char>(text[at]), 0, at + 1};
    }
    return readEscapedJsonChar(text, level, at);
}

// One UTF-16 unit at `level`: a surrogate pair reads as two.
JsonChar readJsonUnit(const std::string& text, int level, size_t at)
{
    if (at >= text.size()) {
        return {NO_CHAR, 0, text.size()};
    }
    if (level == 0 || text[at] != '\\') {
        return {static_cast<unsigned char>(text[at]), 0, at + 1};
    }
    const JsonChar backslash = readJsonChar(text, level - 1, at);
    if (backslash.value != '\\') {
        return backslash;
    }
    const JsonChar escaped = readJsonChar(text, level - 1, backslash.next);
    if (escaped.value == NO_CHAR) {
        return escaped;
    }
    if (escaped.value == '"' && escaped.level < backslash.level) {
        // The string that held the backslash ends here: nothing is escaped.
        return backslash;
    }
    switch (escaped.value) {
    case '"':
    case '\\':
    case '/':
        return {escaped.value, level, escaped.next};
    case 'b':
        return {'\b', level, escaped.next};
    case 'f':
        return {'\f', level, escaped.next};
    case 'n':
        return {'\n', level, escaped.next};
    case 'r':
        return {'\r', level, escaped.next};
    case 't':
        return {'\t', level, escaped.next};
    case 'u': {
        int unit = 0;
        size_t next = escaped.next;
        for (int i = 0; i < 4; ++i) {
            const JsonChar digit = readJsonChar(text, level - 1, next);
            if (digit.value == NO_CHAR) {
                return digit;
            }
            const int value = digit.value < 0x80 ? hexDigitValue(static_cast<char>(digit.value)) : -1;
            if (value < 0) {
                return {OTHER_CHAR, level, escaped.next};
            }
            unit = unit * 16 + value;
            next = digit.next;
        }
        return {unit, level, next};
    }
    default:
        return {OTHER_CHAR, level, escaped.next};
    }
}

JsonChar readEscapedJsonChar(const std::string& text, int level, size_t at)
{
    JsonChar c = readJsonUnit(text, level, at);
    if (level == 0 || c.level != level || c.value < 0x80) {
        return c;
    }
    // Beyond ASCII, decoded here: a high surrogate takes the low one that follows with it.
    if (c.value >= 0xD800 && c.value < 0xDC00) {
        const JsonChar low = readJsonUnit(text, level, c.next);
        if (low.level == level && low.value >= 0xDC00 && low.value < 0xE000) {
            c.next = low.next;
        }
    }
    c.value = OTHER_CHAR;
    return c;
}

// How deep a quote is looked for whose backslashes are written "\u005c" at some level (few writers do that):
// each level tried reads twice the text of the one before.
const int MAX_SPELLED_QUOTE_LEVEL = 3;

// The level of the string quote that begins at `at`, or -1 when none does; `end` receives where it ends.
int quoteLevelAt(const std::string& text, size_t at, size_t* end)
{
    if (text[at] == '"') {
        *end = at + 1;
        return 0;
    }
    size_t run = at;
    while (run < text.size() && text[run] == '\\') {
        ++run;
    }
    // Writers escape a backslash as two, a quote as \" or \u0022. A run of 2^n - 1 backslashes and a quote is
    // the quote of level n; 2^k of them before "u0022" make the quote of level k + 1, and k levels of doubling
    // before 2^n - 1 backslashes and "u0022" one of level k + n.
    const size_t count = run - at;
    size_t odd = 0;
    int level = 0;
    if (run < text.size() && text[run] == '"') {
        odd = count;
        *end = run + 1;
    } else if (holdsAt(text, run, "u0022")) {
        odd = count;
        while ((odd & 1) == 0) {
            odd >>= 1;
            ++level;
        }
        *end = run + 5;
    } else if (holdsAt(text, run, "u005c") || holdsAt(text, run, "u005C")) {
        // Any other escaped character stands for itself at the level it is decoded at, and no quote follows
        // from it.
        for (level = 1; level <= MAX_SPELLED_QUOTE_LEVEL; ++level) {
            const JsonChar c = readJsonChar(text, level, at);
            if (c.level != level || (c.value != '"' && c.value != '\\')) {
                return -1;
            }
            if (c.value == '"') {
                *end = c.next;
                return level;
            }
        }
        return -1;
    } else {
        return -1;
    }
    if (((odd + 1) & odd) != 0) {
        return -1;
    }
    for (size_t c = odd + 1; c > 1; c >>= 1) {
        ++level;
    }
    return level;
}

bool isJsonSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipJsonSpace(const std::string& text, int level, size_t at)
{
    for (;;) {
        const JsonChar c = readJsonChar(text, level, at);
        if (!isJsonSpace(c.value)) {
            return at;
        }
        at = c.next;
    }
}

// A member of a JSON text at some level of escaping, found by its key's opening quote.
struct JsonMember {
    int level = 0;
    size_t valueBegin = 0;
    // After the value; npos when the text, or the string that holds the member's level, ends first.
    size_t end = std::string::npos;
    // The spelling of a quote of the member's level: the key's closing quote.
    size_t quoteBegin = 0;
    size_t quoteEnd = 0;
    // A string value: where its opening quote ends and its closing one begins (npos when it has none).
    bool stringValue = false;
    size_t contentBegin = 0;
    size_t contentEnd = std::string::npos;
};

// Finds the members whose names `wanted` accepts: `wanted(name, length)`, `wanted.maxLength` (no longer name
// is read), `wanted.mayHold(c)` (a byte that a wanted name may hold; a name with another is not read on).
template <typename Wanted> class JsonMemberFinder {
public:
    JsonMemberFinder(const std::string& text, const Wanted& wanted) : m_text(text), m_wanted(wanted)
    {
        m_name.resize(wanted.maxLength + 1);
    }

    // The member whose key's opening quote begins at `at`, when its name is wanted.
    bool memberAt(size_t at, JsonMember* member)
    {
        *member = JsonMember();
        size_t nameBegin = 0;
        const int level = quoteLevelAt(m_text, at, &nameBegin);
        if (level < 0) {
            return false;
        }
        member->level = level;
        if (!readName(level, nameBegin, &member->quoteBegin, &member->quoteEnd)) {
            return false;
        }
        size_t position = skipJsonSpace(m_text, level, member->quoteEnd);
        const JsonChar colon = readJsonChar(m_text, level, position);
        if (colon.value != ':') {
            return false;
        }
        member->valueBegin = skipJsonSpace(m_text, level, colon.next);
        member->end = valueEnd(level, member->valueBegin, member);
        return true;
    }

private:
    // Reads the string of `level` that starts at `at` as a name, decoded: true when it closes as a wanted
    // name; `closeBegin` and `closeEnd` receive where its closing quote stands.
    bool readName(int level, size_t at, size_t* closeBegin, size_t* closeEnd)
    {
        size_t length = 0;
        for (;;) {
            const JsonChar c = readJsonChar(m_text, level + 1, at);
            if (c.value == '"' && c.level == level) {
                *closeBegin = at;
                *closeEnd = c.next;
                return m_wanted(m_name.data(), length);
            }
            // A quote of another level, the end of the text or a character that no wanted name holds.
            if (c.value == '"' || c.value < 0 || c.value >= 0x80 || !m_wanted.mayHold(c.value) ||
                length == m_wanted.maxLength) {
                return false;
            }
            m_name[length++] = static_cast<char>(c.value);
            at = c.next;
        }
    }

    // After the string of `level` that starts at `at`: npos when it does not end.
    size_t stringEnd(int level, size_t at, size_t* closeBegin) const
    {
        for (;;) {
            const JsonChar c = readJsonChar(m_text, level + 1, at);
            if (c.value == NO_CHAR || (c.value == '"' && c.level < level)) {
                return std::string::npos;
            }
            if (c.value == '"' && c.level == level) {
                *closeBegin = at;
                return c.next;
            }
            at = c.next;
        }
    }

    // After the value of any type that starts at `at`: npos when it does not end.
    size_t valueEnd(int level, size_t at, JsonMember* member) const
    {
        const JsonChar first = readJsonChar(m_text, level, at);
        if (first.value == '"' && first.level == level) {
            member->stringValue = true;
            member->contentBegin = first.next;
            member->contentEnd = std::string::npos;
            return stringEnd(level, first.next, &member->contentEnd);
        }
        if (first.value == '{' || first.value == '[') {
            int nesting = 0;
            for (;;) {
                const JsonChar c = readJsonChar(m_text, level, at);
                if (c.value == NO_CHAR || (c.value == '"' && c.level < level)) {
                    return std::string::npos;
                }
                if (c.value == '"') {
                    size_t closeBegin = 0;
                    at = stringEnd(level, c.next, &closeBegin);
                    if (at == std::string::npos) {
                        return at;
                    }
                    continue;
                }
                at = c.next;
                if (c.value == '{' || c.value == '[') {
                    ++nesting;
                } else if ((c.value == '}' || c.value == ']') && --nesting == 0) {
                    return at;
                }
            }
        }
        // A number, true, false or null.
        bool any = false;
        for (;;) {
            const JsonChar c = readJsonChar(m_text, level, at);
            if (c.value == NO_CHAR || c.value == ',' || c.value == '}' || c.value == ']' || isJsonSpace(c.value) ||
                (c.value == '"' && c.level < level)) {
                break;
            }
            at = c.next;
            any = true;
        }
        return any ? at : std::string::npos;
    }

    const std::string& m_text;
    const Wanted m_wanted;
    std::string m_name;
};

// The wanted members of a text in turn, in the order of the text, at every level. A member's value is never
// searched itself; a value that is itself a wanted key ("token":"token":"...") makes the member after it the
// next one. One forward pass: the text is searched from quote to quote and from backslash run to backslash
// run.
template <typename Wanted> class JsonMemberScan {
public:
    JsonMemberScan(const std::string& text, const Wanted& wanted)
        : m_text(text), m_finder(text, wanted), m_candidates(text, "\"\\")
    {
        m_at = nextCandidate(0);
    }

    // The next member and where its key begins; false after the last.
    bool next(JsonMember* member, size_t* keyBegin)
    {
        if (m_chained) {
            // The value of the member before was a wanted key: the member it opens comes next.
            m_chained = false;
            if (m_finder.memberAt(m_last.valueBegin, member) && member->valueBegin >= m_last.end) {
                *keyBegin = m_last.valueBegin;
                return yield(*member);
            }
            m_at = nextCandidate(m_last.end);
        }
        while (m_at < m_text.size()) {
            // Inside a run of backslashes no quote begins: a run is read from its first one.
            const bool insideRun = m_text[m_at] == '\\' && m_at > 0 && m_text[m_at - 1] == '\\';
            if (!insideRun && m_finder.memberAt(m_at, member)) {
                *keyBegin = m_at;
                return yield(*member);
            }
            size_t after = m_at + 1;
            while (m_text[m_at] == '\\' && after < m_text.size() && m_text[after] == '\\') {
                ++after;
            }
            m_at = nextCandidate(after);
        }
        return false;
    }

private:
    size_t nextCandidate(size_t from) { return m_candidates.from(from); }

    bool yield(const JsonMember& member)
    {
        m_last = member;
        if (member.end == std::string::npos) {
            m_at = m_text.size(); // the member runs to the end of the text
        } else if (member.stringValue) {
            m_chained = true;
        } else {
            m_at = nextCandidate(member.end);
        }
        return true;
    }

    const std::string& m_text;
    JsonMemberFinder<Wanted> m_finder;
    AnyByteFinder m_candidates;
    size_t m_at = 0;
    JsonMember m_last;
    bool m_chained = false;
};

struct SecretNames {
    const size_t maxLength = MAX_SECRET_NAME_LENGTH;
    bool operator()(const char* name, size_t length) const { return spellsSecretName(name, length); }
    bool mayHold(int c) const { return isSecretNameByte(c); }
};

// A name of the caller's, letter case ignored.
struct OneName {
    explicit OneName(const std::string& name) : maxLength(name.size()), m_name(name) {}
    bool operator()(const char* name, size_t length) const
    {
        return length == m_name.size() && isEqualsIgnoreCase(name, m_name.c_str(), length);
    }
    bool mayHold(int) const { return true; }
    const size_t maxLength;

private:
    const std::string& m_name;
};

// Removes the members that `wanted` names, each with one comma beside it (see removeJsonMember).
template <typename Wanted> void removeJsonMembers(std::string* text, const Wanted& wanted)
{
    std::string out;
    size_t copied = 0;
    const char* const space = " \t\r\n";
    JsonMemberScan<Wanted> members(*text, wanted);
    JsonMember member;
    size_t keyBegin = 0;
    while (members.next(&member, &keyBegin)) {
        const size_t end = member.end == std::string::npos ? text->size() : member.end;
        if (keyBegin < copied) {
            // A value that was a wanted key itself: the member after it goes as well.
            copied = std::max(copied, end);
            continue;
        }
        out.append(*text, copied, keyBegin - copied);
        copied = end;
        // One separating comma goes with the member: the following one, else, for a last member, the one
        // before it.
        const size_t after = text->find_first_not_of(space, end);
        if (after != std::string::npos && (*text)[after] == ',') {
            copied = after + 1;
            continue;
        }
        const size_t before = out.find_last_not_of(space);
        if (before != std::string::npos && out[before] == ',') {
            out.resize(before);
        }
    }
    if (copied == 0) {
        return;
    }
    out.append(*text, copied, std::string::npos);
    text->swap(out);
}

// Where the name of an XML tag that opens at `open` ends: at '>', '/', white space, the next '<' or the end.
// `localBegin` receives where the name without its namespace prefix begins.
size_t xmlNameEnd(const std::string& text, size_t open, size_t* localBegin)
{
    size_t end = open + 1;
    *localBegin = end;
    while (end < text.size()) {
        const char c = text[end];
        if (c == '>' || c == '/' || c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            break;
        }
        ++end;
        if (c == ':') {
            *localBegin = end;
        }
    }
    return end;
}

// The content of every secret XML element ("<Token>...", "<ns:Token x='1'>...") in turn, up to the next tag or
// to the end of a cut text; CDATA sections and comments in it are content. One forward pass.
class XmlSecretElementScan {
public:
    explicit XmlSecretElementScan(const std::string& text) : m_text(text), m_tagEnd(text, '>'), m_tagStart(text, '<') {}

    // The next content that is not empty: from `begin` up to `end`; false after the last.
    bool next(size_t* begin, size_t* end)
    {
        for (size_t open = m_tagStart.from(m_from); open != std::string::npos; open = m_tagStart.from(open + 1)) {
            size_t localBegin = 0;
            const size_t nameEnd = xmlNameEnd(m_text, open, &localBegin);
            if (!spellsSecretName(m_text.c_str() + localBegin, nameEnd - localBegin)) {
                continue;
            }
            // Attributes may hold a '>', never a '<': the content is taken from the first one on.
            const size_t contentBegin = m_tagEnd.from(nameEnd);
            if (contentBegin == std::string::npos) {
                break; // no tag closes after here: nothing further has content
            }
            if (m_text[contentBegin - 1] == '/') {
                continue; // an empty element
            }
            size_t contentEnd = m_tagStart.from(contentBegin + 1);
            while (contentEnd != std::string::npos) {
                size_t sectionEnd = std::string::npos;
                if (holdsAt(m_text, contentEnd, "<![CDATA[")) {
                    sectionEnd = m_text.find("]]>", contentEnd + 9);
                } else if (holdsAt(m_text, contentEnd, "<!--")) {
                    sectionEnd = m_text.find("-->", contentEnd + 4);
                } else {
                    break;
                }
                contentEnd = sectionEnd == std::string::npos ? sectionEnd : m_tagStart.from(sectionEnd + 3);
            }
            if (contentEnd == std::string::npos) {
                contentEnd = m_text.size();
            }
            if (contentEnd > contentBegin + 1) {
                *begin = contentBegin + 1;
                *end = contentEnd;
                m_from = contentEnd;
                return true;
            }
            open = contentEnd - 1;
        }
        m_from = std::string::npos;
        return false;
    }

private:
    const std::string& m_text;
    ForwardFinder m_tagEnd;
    ForwardFinder m_tagStart;
    size_t m_from = 0;
};

// A part of the text that a mask replaces: with the text from `openBegin` up to `openEnd`, SECRET_MASK, then the
// text from `closeBegin` up to `closeEnd` (a JSON value's quotes, spelled as the text spells them).
struct MaskedPart {
    size_t begin = 0;
    size_t end = 0;
    size_t openBegin = 0;
    size_t openEnd = 0;
    size_t closeBegin = 0;
    size_t closeEnd = 0;
};

// The part of `text` that the value of `member` takes, and its quoted mask; a string cut off is closed as it
// opened.
MaskedPart maskedValue(const std::string& text, const JsonMember& member)
{
    MaskedPart part;
    part.begin = member.valueBegin;
    part.end = member.end == std::string::npos ? text.size() : member.end;
    if (member.stringValue) {
        part.openBegin = member.valueBegin;
        part.openEnd = member.contentBegin;
        const bool closed = member.contentEnd != std::string::npos;
        part.closeBegin = closed ? member.contentEnd : part.openBegin;
        part.closeEnd = closed ? part.end : part.openEnd;
    } else {
        part.openBegin = part.closeBegin = member.quoteBegin;
        part.openEnd = part.closeEnd = member.quoteEnd;
    }
    return part;
}

// The value of every secret JSON member becomes a quoted SECRET_MASK (in broken or cut JSON too, and in JSON
// escaped into strings at any level), the content of every secret XML element SECRET_MASK. Both are looked
// for in the text as it stands, so that neither hides the other, however broken the text: parts that overlap
// are masked as one. The masked text goes to `masked` only when something was masked (true).
bool maskJsonMembersAndXmlElements(const std::string& text, std::string* masked)
{
    JsonMemberScan<SecretNames> members(text, SecretNames());
    XmlSecretElementScan elements(text);
    MaskedPart json;
    MaskedPart xml;
    bool haveJson = false;
    bool haveXml = false;
    const auto nextJson = [&] {
        JsonMember member;
        size_t keyBegin = 0;
        haveJson = members.next(&member, &keyBegin);
        if (haveJson) {
            json = maskedValue(text, member);
        }
    };
    const auto nextXml = [&] { haveXml = elements.next(&xml.begin, &xml.end); };
    nextJson();
    nextXml();
    if (!haveJson && !haveXml) {
        return false;
    }
    std::string& out = *masked;
    // A short value grows into the mask: room enough that the text is rarely moved, of which only what is
    // written is ever touched.
    out.clear();
    out.reserve(text.size() + text.size() / 2 + 16);
    size_t copied = 0;
    while (haveJson || haveXml) {
        MaskedPart part;
        if (haveJson && (!haveXml || json.begin <= xml.begin)) {
            part = json;
            nextJson();
        } else {
            part = xml;
            nextXml();
        }
        // Whatever begins before the part ends joins it.
        for (bool joined = true; joined;) {
            joined = false;
            while (haveJson && json.begin < part.end) {
                part.end = std::max(part.end, json.end);
                nextJson();
                joined = true;
            }
            while (haveXml && xml.begin < part.end) {
                part.end = std::max(part.end, xml.end);
                nextXml();
                joined = true;
            }
        }
        out.append(text, copied, part.begin - copied)
            .append(text, part.openBegin, part.openEnd - part.openBegin)
            .append(SECRET_MASK)
            .append(text, part.closeBegin, part.closeEnd - part.closeBegin);
        copied = part.end;
    }
    out.append(text, copied, std::string::npos);
    return true;
}

QJsonValue masked(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            it.value() =
                isSecretName(it.key().toStdString()) ? QJsonValue(QLatin1String(SECRET_MASK)) : masked(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            *it = masked(*it);
        }
        return array;
    }
    return value;
}

} // namespace

const std::vector<std::string>& secretNames()
{
    // Never destroyed: pool threads mask while the process exits.
    static const std::vector<std::string>* const names =
        new std::vector<std::string>(std::begin(SECRET_NAMES), std::end(SECRET_NAMES));
    return *names;
}

bool isSecretName(const std::string& name)
{
    return spellsSecretName(name.c_str(), name.size());
}

std::string maskSecretMembers(const JsonQtValue& value)
{
    const QJsonValue& content = value.constRef();
    if (content.isObject()) {
        return QJsonDocument(masked(content).toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
    if (content.isArray()) {
        return QJsonDocument(masked(content).toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    return toString(value);
}

} // namespace nubokit

namespace nubokit {

bool isSecretQueryName(const std::string& name)
{
    return isSecretName(name) || isEqualsIgnoreCase(name, OAUTH_CODE_NAME);
}

bool isSecretHeaderName(const std::string& name)
{
    const std::string trimmed = trim(name);
    if (isSecretName(trimmed)) {
        return true;
    }
    std::string underscored = trimmed;
    std::string hyphened = trimmed;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '-' || trimmed[i] == '_') {
            underscored[i] = '_';
            hyphened[i] = '-';
        }
    }
    return isSecretName(underscored) || isSecretName(hyphened);
}

std::string maskAll(const std::string& text, char mask)
{
    return std::string(text.size(), mask);
}

std::string maskSecretUrlParts(const std::string& text, char mask)
{
    std::string result = text;
    maskQueryValues(result, mask);
    maskSessionSegments(result, mask);
    return result;
}

std::string maskSecretText(const std::string& text)
{
    // The text is copied once. A masked member or element never hides a query value: its mask ends where a
    // value could not begin.
    std::string result;
    if (!maskJsonMembersAndXmlElements(text, &result)) {
        result = text;
    }
    maskQueryValues(result, '*');
    maskSessionSegments(result, '*');
    return result;
}

std::string replyHead(const std::string& text)
{
    if (text.size() <= REPLY_EXCERPT_BYTES) {
        return text;
    }
    size_t length = REPLY_EXCERPT_BYTES;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

std::string replyLengthNote(const std::string& text)
{
    return replyLengthNote(text.size());
}

std::string replyLengthNote(size_t length)
{
    return length <= REPLY_EXCERPT_BYTES ? std::string() : " ... (" + std::to_string(length) + " bytes)";
}

std::string replyExcerpt(const std::string& text)
{
    return replyHead(text) + replyLengthNote(text);
}

std::string maskedReplyExcerpt(const std::string& text)
{
    return maskSecretText(replyHead(text)) + replyLengthNote(text);
}

std::string maskedMembersExcerpt(const JsonQtValue& value)
{
    return replyExcerpt(maskSecretMembers(value));
}

std::string maskSecretCookies(const std::string& value, char mask)
{
    std::string result = value;
    size_t begin = 0;
    while (begin < result.size()) {
        size_t end = result.find(';', begin);
        if (end == std::string::npos) {
            end = result.size();
        }
        const size_t equals = result.find('=', begin);
        if (equals != std::string::npos && equals < end && isSecretName(trim(result.substr(begin, equals - begin)))) {
            maskRange(result, equals + 1, end, mask);
        }
        begin = end + 1;
    }
    return result;
}

void removeJsonMember(std::string* text, const std::string& key)
{
    if (text && !key.empty()) {
        removeJsonMembers(text, OneName(key));
    }
}

void removeSecretMembers(std::string* text)
{
    if (text) {
        removeJsonMembers(text, SecretNames());
    }
}

} // namespace nubokit
