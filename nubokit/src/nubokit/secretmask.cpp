#include "nubokit/secretmask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "json/jsonqtvalue.h"
#include "json/jsonutil.h"
#include "nubokit/secretvalues.h"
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
    // Request signatures and the credential scope of presigned store addresses.
    "signature",
    "x-amz-signature",
    "x-amz-credential",
};

// The query name of the OAuth authorisation code; as a JSON member "code" is the service's error code.
const char* const OAUTH_CODE_NAME = "code";

// A name of the list is never longer than this.
const size_t MAX_SECRET_NAME_LENGTH = 24;

// Whether the `length` bytes at `name` spell a secret name, letter case ignored.
// The length of each secret name, measured once: names are compared for every quote of a text.
const std::vector<size_t>& secretNameLengths()
{
    static const std::vector<size_t>* const lengths = [] {
        auto* measured = new std::vector<size_t>;
        for (const char* secret : SECRET_NAMES) {
            measured->push_back(std::strlen(secret));
        }
        return measured;
    }();
    return *lengths;
}

bool spellsSecretName(const char* name, size_t length)
{
    if (length == 0 || length > MAX_SECRET_NAME_LENGTH) {
        return false;
    }
    const std::vector<size_t>* const lengths = &secretNameLengths();
    for (size_t i = 0; i < lengths->size(); ++i) {
        if ((*lengths)[i] == length && isEqualsIgnoreCase(name, SECRET_NAMES[i], length)) {
            return true;
        }
    }
    return false;
}

// Whether the `length` bytes at `name` spell a secret name with '-' and '_' counting as the same, letter case
// ignored: header names spell "zorv_sid" as "ZORV-Sid", and "x-amz-security-token" as "X_Amz_Security_Token".
bool spellsSecretNameAnyDash(const char* name, size_t length)
{
    if (length == 0 || length > MAX_SECRET_NAME_LENGTH) {
        return false;
    }
    const std::vector<size_t>& lengths = secretNameLengths();
    for (size_t n = 0; n < lengths.size(); ++n) {
        if (lengths[n] != length) {
            continue;
        }
        const char* const secret = SECRET_NAMES[n];
        size_t i = 0;
        for (; i < length; ++i) {
            const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
            const char b = secret[i];
            if (a != b && !((a == '-' || a == '_') && (b == '-' || b == '_'))) {
                break;
            }
        }
        if (i == length) {
            return true;
        }
    }
    return false;
}

// Whether a header of that name carries a secret (isSecretHeaderName): a secret name, or a name that ends in
// one after a '-' or '_' ("X-Auth-Token", "x-oss-security-token", "Proxy-Authorization").
bool spellsSecretHeaderName(const char* name, size_t length)
{
    for (size_t begin = 0; begin < length;) {
        if (spellsSecretNameAnyDash(name + begin, length - begin)) {
            return true;
        }
        while (begin < length && name[begin] != '-' && name[begin] != '_') {
            ++begin;
        }
        ++begin;
    }
    return false;
}

// Whether an XML element of that local name holds a secret: a secret name, or one followed by '-' and a number
// (the "Token-0" elements in which stores list the credentials that an error refers to).
bool spellsSecretElementName(const char* name, size_t length)
{
    if (spellsSecretName(name, length)) {
        return true;
    }
    size_t digits = length;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    return digits < length && digits > 1 && name[digits - 1] == '-' && spellsSecretName(name, digits - 1);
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

// Parts of a text that a rule found.
using Spans = SecretSpans;

// Whether `text` holds `part` at `at`.
bool holdsAt(const std::string& text, size_t at, const char* part)
{
    return text.compare(at, std::strlen(part), part) == 0;
}

// A %-escape that begins at `at`, itself %-escaped any number of times over ("%3F" is '?' at level 1, "%253F" the
// same at level 2): the byte it stands for, or -1 when none begins there. `level` and `next` receive its level
// and where it ends.
int percentEscapeAt(const std::string& text, size_t at, int* level, size_t* next)
{
    if (text[at] != '%' || at + 2 >= text.size() || hexDigitValue(text[at + 1]) < 0 ||
        hexDigitValue(text[at + 2]) < 0) {
        return -1;
    }
    size_t digits = at + 1;
    *level = 1;
    // "25" is an escaped '%': one more level when two more hex digits follow it.
    while (text[digits] == '2' && text[digits + 1] == '5' && digits + 3 < text.size() &&
           hexDigitValue(text[digits + 2]) >= 0 && hexDigitValue(text[digits + 3]) >= 0) {
        digits += 2;
        ++*level;
    }
    *next = digits + 2;
    return hexDigitValue(text[digits]) * 16 + hexDigitValue(text[digits + 1]);
}

// Where a query name that starts at `at` begins: after '?', '&', '#' and ';' (the last ends "&amp;" in XML
// text), after "\u0026" (an '&' escaped into a JSON string, behind as many backslashes as the string's level
// has), at the start of a line, and after one of those separators %-escaped (the query of a URL that is itself
// a query value, at any depth). npos when none begins there; `level` receives how often the separator was
// %-escaped.
size_t queryNameBegin(const std::string& text, size_t at, int* level)
{
    *level = 0;
    switch (text[at]) {
    case '?':
    case '&':
    case '#':
    case ';':
        return at + 1;
    case '%': {
        size_t next = 0;
        const int c = percentEscapeAt(text, at, level, &next);
        return c == '?' || c == '&' || c == '#' || c == ';' ? next : std::string::npos;
    }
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

// Whether the %-escape of `c` at `level` ends a part of a query of `partLevel`: a separator of that query or of
// one around it.
bool endsEscapedQueryPart(int c, int level, int partLevel, bool name)
{
    return level <= partLevel && (c == '&' || c == '#' || (name && c == '?'));
}

// Reads the query name from `begin` as a server decodes it (%-escapes, '+' for a space): where its value begins,
// when the name is a secret one; npos otherwise. The name of a query of `level` ends at its '=' %-escaped as
// often (a plain '=' at level 0). A name longer than any secret's is not read to its end.
size_t secretQueryValueBegin(const std::string& text, size_t begin, int level)
{
    char name[MAX_SECRET_NAME_LENGTH + 1];
    size_t length = 0;
    size_t i = begin;
    while (i < text.size() && length <= MAX_SECRET_NAME_LENGTH) {
        int c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            return level == 0 && spellsSecretQueryName(name, length) ? i + 1 : std::string::npos;
        }
        if (c == '?' || endsUrlPart(static_cast<char>(c))) {
            return std::string::npos;
        }
        int escapeLevel = 0;
        size_t next = i + 1;
        const int escaped = percentEscapeAt(text, i, &escapeLevel, &next);
        if (escaped >= 0) {
            if (level > 0 && escaped == '=' && escapeLevel == level) {
                return spellsSecretQueryName(name, length) ? next : std::string::npos;
            }
            if (level > 0 && endsEscapedQueryPart(escaped, escapeLevel, level, true)) {
                return std::string::npos;
            }
            c = escaped;
        } else if (c == '+') {
            c = ' ';
        }
        i = next;
        name[length++] = static_cast<char>(c);
    }
    return std::string::npos;
}

// The end of a query value of `level` that begins at `from`.
size_t queryValueEndAt(const std::string& text, size_t from, int level)
{
    if (level == 0) {
        return queryValueEnd(text, from);
    }
    size_t end = from;
    while (end < text.size() && !endsUrlPart(text[end])) {
        int escapeLevel = 0;
        size_t next = end + 1;
        const int escaped = percentEscapeAt(text, end, &escapeLevel, &next);
        if (escaped >= 0 && endsEscapedQueryPart(escaped, escapeLevel, level, false)) {
            break;
        }
        end = next;
    }
    return end;
}

void maskQueryValues(std::string& text, char mask)
{
    // Only the places where a name may start are looked at: after a separator, spelled plainly, escaped into a
    // JSON string or %-escaped, and after a line's end.
    AnyByteFinder starts(text, "?&#;%\\\n");
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i + 1;
        while (text[i] == '\\' && next < text.size() && text[next] == '\\') {
            ++next; // a run of backslashes is read from its first one
        }
        int level = 0;
        const size_t nameBegin = queryNameBegin(text, i, &level);
        if (nameBegin != std::string::npos) {
            const size_t valueBegin = secretQueryValueBegin(text, nameBegin, level);
            if (valueBegin != std::string::npos) {
                const size_t valueEnd = queryValueEndAt(text, valueBegin, level);
                maskRange(text, valueBegin, valueEnd, mask);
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

// A '/' at `at` as a URL in any text spells it: plainly, behind a run of backslashes (JSON writers put "\/"), or
// %-escaped at any level ("%2F", "%252F"). Where it ends, or npos; `level` receives its %-escape level.
size_t slashEnd(const std::string& text, size_t at, int* level)
{
    *level = 0;
    if (at >= text.size()) {
        return std::string::npos;
    }
    if (text[at] == '/') {
        return at + 1;
    }
    if (text[at] == '\\') {
        size_t run = at;
        while (run < text.size() && text[run] == '\\') {
            ++run;
        }
        return run < text.size() && text[run] == '/' ? run + 1 : std::string::npos;
    }
    size_t next = 0;
    return percentEscapeAt(text, at, level, &next) == '/' ? next : std::string::npos;
}

// Whether `text` holds `word` (lower case) at `at`, letter case ignored, followed by a '/' in any spelling: where
// that ends, or npos.
size_t wordAndSlashEnd(const std::string& text, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    if (at + length > text.size() || !isEqualsIgnoreCase(text.c_str() + at, word, length)) {
        return std::string::npos;
    }
    int level = 0;
    return slashEnd(text, at + length, &level);
}

// The end of a path segment that begins at `from` in a URL whose slashes are %-escaped `level` times: at a '/'
// or a query or fragment separator spelled at that level or below, at the end of a URL in free text, or at an
// escape of a JSON string.
size_t segmentEnd(const std::string& text, size_t from, int level)
{
    size_t end = from;
    while (end < text.size() && !endsUrlPart(text[end]) && text[end] != '/' && text[end] != '?') {
        int escapeLevel = 0;
        size_t next = end + 1;
        const int escaped = percentEscapeAt(text, end, &escapeLevel, &next);
        if (escaped >= 0 && escapeLevel <= level &&
            (escaped == '/' || escaped == '?' || escaped == '&' || escaped == '#')) {
            break;
        }
        end = next;
    }
    return end;
}

// The session id in "/api/session/<id>" (also after "redirect/" and "exchange/", where the exchange token
// stands) and in "/api/users/redirect/<id>", where the document service takes it in the clear, its slashes
// spelled in any way slashEnd reads. One forward pass.
void maskSessionSegments(std::string& text, char mask)
{
    AnyByteFinder slashes(text, "/\\%");
    for (size_t at = slashes.from(0); at != std::string::npos;) {
        int level = 0;
        size_t segment = std::string::npos;
        size_t after = slashEnd(text, at, &level);
        if (after != std::string::npos) {
            after = wordAndSlashEnd(text, after, "api");
        }
        if (after != std::string::npos) {
            const size_t session = wordAndSlashEnd(text, after, "session");
            if (session != std::string::npos) {
                segment = session;
                for (const char* subfolder : {"redirect", "exchange"}) {
                    const size_t inside = wordAndSlashEnd(text, session, subfolder);
                    if (inside != std::string::npos) {
                        segment = inside;
                        break;
                    }
                }
            } else {
                const size_t users = wordAndSlashEnd(text, after, "users");
                segment = users == std::string::npos ? users : wordAndSlashEnd(text, users, "redirect");
            }
        }
        if (segment == std::string::npos) {
            // A run of backslashes is read once, from its first one.
            size_t next = at + 1;
            while (text[at] == '\\' && next < text.size() && text[next] == '\\') {
                ++next;
            }
            at = slashes.from(next);
            continue;
        }
        const size_t end = segmentEnd(text, segment, level);
        maskRange(text, segment, end, mask);
        at = slashes.from(std::max(end, at + 1));
    }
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

// Removes the members that `wanted` names, each with one comma beside it (see removeSecretMembers). With
// `copyFrom` (a text of the same length, in which other parts are masked), the members are found in `text` as it
// stands and what is kept is taken from `copyFrom`, so that neither hides the other.
template <typename Wanted>
void removeJsonMembers(std::string* text, const Wanted& wanted, const std::string* copyFrom = nullptr)
{
    const std::string& kept = copyFrom ? *copyFrom : *text;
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
        out.append(kept, copied, keyBegin - copied);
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
        if (copyFrom) {
            *text = *copyFrom;
        }
        return;
    }
    out.append(kept, copied, std::string::npos);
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

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The parts of every secret XML element ("<Token>", "<ns:Token x='1'>", "<Token-0>") that hold its secret, in
// turn: the values of its attributes but namespace declarations, and its content up to its own end tag, child
// elements, CDATA sections and comments included; in a text cut off before that tag, up to the end. One forward
// pass.
class XmlSecretElementScan {
public:
    explicit XmlSecretElementScan(const std::string& text) : m_text(text), m_tagStart(text, '<') {}

    // The next part that is not empty: from `begin` up to `end`; false after the last.
    bool next(size_t* begin, size_t* end)
    {
        while (m_pending == m_parts.size()) {
            m_parts.clear();
            m_pending = 0;
            if (!nextElement()) {
                return false;
            }
        }
        *begin = m_parts[m_pending].first;
        *end = m_parts[m_pending].second;
        ++m_pending;
        return true;
    }

private:
    bool nextElement()
    {
        const size_t size = m_text.size();
        for (size_t open = m_from == std::string::npos ? m_from : m_tagStart.from(m_from); open != std::string::npos;
             open = m_tagStart.from(open + 1)) {
            size_t localBegin = 0;
            const size_t nameEnd = xmlNameEnd(m_text, open, &localBegin);
            if (!spellsSecretElementName(m_text.c_str() + localBegin, nameEnd - localBegin)) {
                continue;
            }
            const size_t tagEnd = readAttributes(nameEnd);
            if (tagEnd >= size || m_text[tagEnd] != '>') {
                // A start tag that breaks off: the search goes on from where it did.
                m_from = tagEnd >= size ? std::string::npos : tagEnd;
            } else if (m_text[tagEnd - 1] == '/') {
                m_from = tagEnd + 1;
            } else {
                const size_t contentEnd = this->contentEnd(tagEnd + 1);
                if (contentEnd > tagEnd + 1) {
                    m_parts.emplace_back(tagEnd + 1, contentEnd);
                }
                m_from = contentEnd >= size ? std::string::npos : contentEnd;
            }
            if (!m_parts.empty()) {
                return true;
            }
            if (m_from == std::string::npos) {
                return false;
            }
            open = m_from - 1;
        }
        m_from = std::string::npos;
        return false;
    }

    // Reads the attributes of a start tag from `at` on, keeping their values as parts: where the tag ends (its
    // '>'), or where it breaks off (a '<', or the end of the text).
    size_t readAttributes(size_t at)
    {
        const size_t size = m_text.size();
        for (;;) {
            while (at < size && isXmlSpace(m_text[at])) {
                ++at;
            }
            if (at >= size || m_text[at] == '>' || m_text[at] == '<') {
                return at;
            }
            if (m_text[at] == '/') {
                ++at;
                continue;
            }
            const size_t nameBegin = at;
            while (at < size && !isXmlSpace(m_text[at]) && m_text[at] != '=' && m_text[at] != '>' &&
                   m_text[at] != '<' && m_text[at] != '/') {
                ++at;
            }
            // A namespace declaration names no secret.
            const bool declaration =
                holdsAt(m_text, nameBegin, "xmlns") && (at == nameBegin + 5 || m_text[nameBegin + 5] == ':');
            size_t value = at;
            while (value < size && isXmlSpace(m_text[value])) {
                ++value;
            }
            if (value >= size || m_text[value] != '=') {
                at = value; // an attribute without a value
                continue;
            }
            ++value;
            while (value < size && isXmlSpace(m_text[value])) {
                ++value;
            }
            size_t valueBegin = value;
            size_t valueEnd = value;
            if (value < size && (m_text[value] == '"' || m_text[value] == '\'')) {
                valueBegin = value + 1;
                const size_t close = m_text.find(m_text[value], valueBegin);
                valueEnd = close == std::string::npos ? size : close;
                at = close == std::string::npos ? size : close + 1;
            } else {
                while (valueEnd < size && !isXmlSpace(m_text[valueEnd]) && m_text[valueEnd] != '>' &&
                       m_text[valueEnd] != '<') {
                    ++valueEnd;
                }
                at = valueEnd;
            }
            if (!declaration && valueEnd > valueBegin) {
                m_parts.emplace_back(valueBegin, valueEnd);
            }
        }
    }

    // Where the content that begins at `from` ends: at the end tag that closes its element, or at the end of the
    // text.
    size_t contentEnd(size_t from)
    {
        const size_t size = m_text.size();
        int depth = 1;
        size_t at = from;
        for (;;) {
            const size_t tag = m_tagStart.from(at);
            if (tag == std::string::npos) {
                return size;
            }
            size_t after = std::string::npos;
            if (holdsAt(m_text, tag, "<![CDATA[")) {
                after = m_text.find("]]>", tag + 9);
            } else if (holdsAt(m_text, tag, "<!--")) {
                after = m_text.find("-->", tag + 4);
            } else if (tag + 1 < size && m_text[tag + 1] == '/') {
                if (--depth == 0) {
                    return tag;
                }
                after = tag;
            } else {
                after = m_text.find('>', tag + 1);
                if (after != std::string::npos && m_text[tag + 1] != '!' && m_text[tag + 1] != '?' &&
                    m_text[after - 1] != '/') {
                    ++depth;
                }
            }
            if (after == std::string::npos) {
                return size;
            }
            at = after + 1;
        }
    }

    const std::string& m_text;
    ForwardFinder m_tagStart;
    size_t m_from = 0;
    std::vector<std::pair<size_t, size_t>> m_parts;
    size_t m_pending = 0;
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
// escaped into strings at any level), the content of every secret XML element and each of `others` (in order and
// apart) SECRET_MASK. All are looked for in the text as it stands, so that none hides another, however broken the
// text: parts that overlap are masked as one. The masked text goes to `masked` only when something was masked
// (true). With `copyFrom` (a text of the same length, in which other parts are masked), what is kept is taken from
// it.
bool maskJsonMembersAndXmlElements(const std::string& text, const Spans& others, std::string* masked,
                                   const std::string* copyFrom = nullptr)
{
    const std::string& kept = copyFrom ? *copyFrom : text;
    JsonMemberScan<SecretNames> members(text, SecretNames());
    XmlSecretElementScan elements(text);
    MaskedPart json;
    MaskedPart xml;
    MaskedPart other;
    bool haveJson = false;
    bool haveXml = false;
    bool haveOther = false;
    size_t nextOther = 0;
    const auto nextJson = [&] {
        JsonMember member;
        size_t keyBegin = 0;
        haveJson = members.next(&member, &keyBegin);
        if (haveJson) {
            json = maskedValue(text, member);
        }
    };
    const auto nextXml = [&] { haveXml = elements.next(&xml.begin, &xml.end); };
    const auto nextOne = [&] {
        haveOther = nextOther < others.size();
        if (haveOther) {
            other.begin = others[nextOther].first;
            other.end = others[nextOther].second;
            ++nextOther;
        }
    };
    nextJson();
    nextXml();
    nextOne();
    if (!haveJson && !haveXml && !haveOther) {
        return false;
    }
    std::string& out = *masked;
    // A short value grows into the mask: room enough that the text is rarely moved, of which only what is
    // written is ever touched.
    out.clear();
    out.reserve(text.size() + text.size() / 2 + 16);
    size_t copied = 0;
    while (haveJson || haveXml || haveOther) {
        MaskedPart part;
        if (haveJson && (!haveXml || json.begin <= xml.begin) && (!haveOther || json.begin <= other.begin)) {
            part = json;
            nextJson();
        } else if (haveXml && (!haveOther || xml.begin <= other.begin)) {
            part = xml;
            nextXml();
        } else {
            part = other;
            nextOne();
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
            while (haveOther && other.begin < part.end) {
                part.end = std::max(part.end, other.end);
                nextOne();
                joined = true;
            }
        }
        out.append(kept, copied, part.begin - copied)
            .append(kept, part.openBegin, part.openEnd - part.openBegin)
            .append(SECRET_MASK)
            .append(kept, part.closeBegin, part.closeEnd - part.closeBegin);
        copied = part.end;
    }
    out.append(kept, copied, std::string::npos);
    return true;
}

// Adds the part from `begin` up to `end` to parts that come in the order of their ends: the parts that it
// overlaps or touches join it, so that the parts stay in order and apart.
void addSpan(Spans& spans, size_t begin, size_t end)
{
    if (begin >= end) {
        return;
    }
    while (!spans.empty() && spans.back().second >= begin) {
        begin = std::min(begin, spans.back().first);
        end = std::max(end, spans.back().second);
        spans.pop_back();
    }
    spans.emplace_back(begin, end);
}

// `text` with each part replaced by SECRET_MASK.
std::string replaceSpans(const std::string& text, const Spans& spans)
{
    std::string out;
    out.reserve(text.size() + 16);
    size_t copied = 0;
    for (const auto& span : spans) {
        out.append(text, copied, span.first - copied).append(SECRET_MASK);
        copied = span.second;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Each character of each part becomes `mask`.
void maskSpans(std::string& text, const Spans& spans, char mask)
{
    for (const auto& span : spans) {
        maskRange(text, span.first, span.second, mask);
    }
}

// The value of every secret cookie ("zorv_sid" and the other secret names) among the cookies from `begin` up to
// `end`: pairs apart by ';' (a Cookie line) or ',' (Set-Cookie lines that a peer joined into one).
void addSecretCookieSpans(const std::string& text, size_t begin, size_t end, Spans& spans)
{
    while (begin < end) {
        size_t pairEnd = begin;
        size_t equals = std::string::npos;
        while (pairEnd < end && text[pairEnd] != ';' && text[pairEnd] != ',') {
            if (equals == std::string::npos && text[pairEnd] == '=') {
                equals = pairEnd;
            }
            ++pairEnd;
        }
        if (equals != std::string::npos) {
            size_t nameBegin = begin;
            size_t nameEnd = equals;
            while (nameBegin < nameEnd && isWhiteSpace(static_cast<unsigned char>(text[nameBegin]))) {
                ++nameBegin;
            }
            while (nameEnd > nameBegin && isWhiteSpace(static_cast<unsigned char>(text[nameEnd - 1]))) {
                --nameEnd;
            }
            if (spellsSecretName(text.c_str() + nameBegin, nameEnd - nameBegin)) {
                addSpan(spans, equals + 1, pairEnd);
            }
        }
        begin = pairEnd + 1;
    }
}

// The user information of every URL ("https://user:password@host"), its "://" and its '@' spelled plainly,
// escaped into a JSON string ("\/") or %-escaped at any level (a URL in a query value). One forward pass: an
// authority ends at a '/', so no two overlap.
Spans userInfoSpans(const std::string& text)
{
    Spans spans;
    const size_t size = text.size();
    AnyByteFinder colons(text, ":%");
    for (size_t at = colons.from(0); at != std::string::npos;) {
        int level = 0;
        size_t after = at + 1;
        if (text[at] == '%' && percentEscapeAt(text, at, &level, &after) != ':') {
            at = colons.from(at + 1);
            continue;
        }
        int slashLevel = 0;
        size_t begin = slashEnd(text, after, &slashLevel);
        if (begin != std::string::npos) {
            begin = slashEnd(text, begin, &slashLevel);
        }
        if (begin == std::string::npos) {
            at = colons.from(at + 1);
            continue;
        }
        size_t end = begin;
        size_t userInfoEnd = std::string::npos;
        while (end < size) {
            const char c = text[end];
            if (c == '/' || c == '?' || c == '#' || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' ||
                isWhiteSpace(static_cast<unsigned char>(c)) || (level > 0 && c == '&')) {
                break;
            }
            int escapeLevel = 0;
            size_t next = end + 1;
            const int escaped = percentEscapeAt(text, end, &escapeLevel, &next);
            if (c == '@' || escaped == '@') {
                userInfoEnd = end;
            } else if (escaped >= 0 && escapeLevel <= level && (escaped == '/' || escaped == '?' || escaped == '#')) {
                break;
            }
            end = next;
        }
        if (userInfoEnd != std::string::npos) {
            addSpan(spans, begin, userInfoEnd);
        }
        at = colons.from(std::max(end, at + 1));
    }
    return spans;
}

// A header name, as the text rules read it: letters, digits, '-' and '_', and never longer than this.
const size_t MAX_TEXT_NAME_LENGTH = 64;

// Read for every byte of a text: looked up in a table made when the program is built.
struct ByteTable {
    bool bytes[256];
};

constexpr ByteTable textNameBytes()
{
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        table.bytes[c] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    }
    return table;
}

constexpr ByteTable TEXT_NAME_BYTES = textNameBytes();

inline bool isTextNameByte(char c)
{
    return TEXT_NAME_BYTES.bytes[static_cast<unsigned char>(c)];
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Where a name that starts a word at `at` (no name byte before it) may begin: at the start of a line, after white
// space, a quote or the end of a tag, or after a line break or tab escaped into a JSON string ("\n"); npos
// elsewhere. `lineStart` tells the first.
size_t textNameBegin(const std::string& text, size_t at, bool* lineStart)
{
    *lineStart = at == 0 || isLineEnd(text[at - 1]);
    if (*lineStart) {
        return at;
    }
    const char before = text[at - 1];
    if (before == ' ' || before == '\t' || before == '"' || before == '\'' || before == '>') {
        return at;
    }
    if (before == '\\' && (text[at] == 'n' || text[at] == 'r' || text[at] == 't') && at + 1 < text.size() &&
        isTextNameByte(text[at + 1])) {
        return at + 1;
    }
    return std::string::npos;
}

// Where the value that begins at `from` ends on its line, or at a tag or an escape of a JSON string; also at a
// quote, but for a header line (`lineStart`), and for a pair written without blanks (`word`) at a blank, a
// separator or a closing bracket.
size_t textValueEnd(const std::string& text, size_t from, bool lineStart, bool word)
{
    size_t end = from;
    while (end < text.size()) {
        const char c = text[end];
        if (isLineEnd(c) || c == '<' || c == '\\' || (!lineStart && (c == '"' || c == '\'')) ||
            (word && (c == ' ' || c == '\t' || c == ';' || c == ',' || c == '&' || c == ')' || c == ']' || c == '}'))) {
            break;
        }
        ++end;
    }
    return end;
}

// Whether a value after a name in the middle of a line may be a credential rather than prose: a quoted one, or one
// whose first word is at least as long as a secret value that is looked for (MIN_SECRET_VALUE_BYTES).
bool startsCredential(const std::string& text, size_t at)
{
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        return true;
    }
    size_t end = at;
    while (end < text.size() && end - at < MIN_SECRET_VALUE_BYTES &&
           !isWhiteSpace(static_cast<unsigned char>(text[end])) && text[end] != '<' && text[end] != '"' &&
           text[end] != '\'' && text[end] != '\\') {
        ++end;
    }
    return end - at >= MIN_SECRET_VALUE_BYTES;
}

// The values that text gives under a secret name: "name: value" and "name = value" at the start of a line or
// after white space, a quote or a tag's end ("X-Auth-Token: ...", "x-amz-security-token:..." in a string to sign,
// "token = ..." in a message, token="..." as an attribute), with the lines that continue a header line (which
// begin with a blank), and the secret cookies of Cookie and Set-Cookie lines. In the middle of a line, a name and a
// colon or a spaced '=' are taken for a label of prose unless the value's first word is as long as a secret value.
// Names are header names: the secret names, and names ending in one after '-' or '_'. A pair "name=value" at the
// start of a line is a query's, left to the query rule. One forward pass.
Spans textValueSpans(const std::string& text)
{
    Spans spans;
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        while (i < size && !isTextNameByte(text[i])) {
            ++i;
        }
        if (i == size) {
            break;
        }
        bool lineStart = false;
        const size_t nameBegin = textNameBegin(text, i, &lineStart);
        size_t nameEnd = nameBegin == std::string::npos ? i : nameBegin;
        while (nameEnd < size && isTextNameByte(text[nameEnd])) {
            ++nameEnd;
        }
        i = nameEnd;
        if (nameBegin == std::string::npos || nameEnd - nameBegin > MAX_TEXT_NAME_LENGTH) {
            continue;
        }
        size_t separator = nameEnd;
        while (separator < size && (text[separator] == ' ' || text[separator] == '\t')) {
            ++separator;
        }
        if (separator >= size || (text[separator] != ':' && text[separator] != '=')) {
            continue;
        }
        size_t valueBegin = separator + 1;
        while (valueBegin < size && (text[valueBegin] == ' ' || text[valueBegin] == '\t')) {
            ++valueBegin;
        }
        const bool word = text[separator] == '=' && separator == nameEnd && valueBegin == separator + 1;
        if (word && lineStart) {
            continue;
        }
        const char* const name = text.c_str() + nameBegin;
        const size_t nameLength = nameEnd - nameBegin;
        const bool cookies = (nameLength == 6 && isEqualsIgnoreCase(name, "cookie", 6)) ||
            (nameLength == 10 && isEqualsIgnoreCase(name, "set-cookie", 10));
        if (!cookies && !spellsSecretHeaderName(name, nameLength)) {
            continue;
        }
        if (!lineStart && !word && !startsCredential(text, valueBegin)) {
            continue; // a label in prose: "invalid argument sid: an id or name must not be empty"
        }
        size_t valueEnd = 0;
        if (valueBegin < size && (text[valueBegin] == '"' || text[valueBegin] == '\'')) {
            const char quote = text[valueBegin++];
            valueEnd = valueBegin;
            while (valueEnd < size && text[valueEnd] != quote && !isLineEnd(text[valueEnd])) {
                ++valueEnd;
            }
        } else {
            valueEnd = textValueEnd(text, valueBegin, lineStart, word);
        }
        for (;;) {
            if (cookies) {
                addSecretCookieSpans(text, valueBegin, valueEnd, spans);
            } else {
                addSpan(spans, valueBegin, valueEnd);
            }
            i = std::max(i, valueEnd);
            // A header's value goes on in the lines after it that begin with a blank.
            size_t next = valueEnd;
            if (!lineStart || next >= size || !isLineEnd(text[next])) {
                break;
            }
            next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
            if (next >= size || (text[next] != ' ' && text[next] != '\t')) {
                break;
            }
            valueBegin = next;
            while (valueBegin < size && (text[valueBegin] == ' ' || text[valueBegin] == '\t')) {
                ++valueBegin;
            }
            valueEnd = valueBegin;
            while (valueEnd < size && !isLineEnd(text[valueEnd])) {
                ++valueEnd;
            }
        }
    }
    return spans;
}

// Appends `text` as a JSON string, as QJsonDocument writes it, but no more of it than takes `out` past `limit`.
void appendJsonString(const QString& text, std::string& out, size_t limit)
{
    // Each UTF-16 unit writes at least one byte: the units cut off would all lie past the limit.
    const size_t room = out.size() > limit ? 1 : limit - out.size() + 2;
    const int kept = static_cast<int>(std::min<size_t>(static_cast<size_t>(text.size()), room));
    const QByteArray written = QJsonDocument(QJsonArray{QJsonValue(text.left(kept))}).toJson(QJsonDocument::Compact);
    out.append(written.constData() + 1, static_cast<size_t>(written.size() - 2));
}

// Writes the compact JSON of `value`, as QJsonDocument writes it, to `out` until `out` holds more than `limit`
// bytes: true when it got to the end. A value is taken out of its container only when its turn comes, so that no
// more of a large document is read or copied than the head needs.
bool writeJsonHead(const QJsonValue& value, std::string& out, size_t limit)
{
    if (out.size() > limit) {
        return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        out += '{';
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it != object.constBegin()) {
                out += ',';
            }
            appendJsonString(it.key(), out, limit);
            out += ':';
            if (out.size() > limit || !writeJsonHead(it.value(), out, limit)) {
                return false;
            }
        }
        out += '}';
        return out.size() <= limit;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        out += '[';
        for (auto it = array.constBegin(); it != array.constEnd(); ++it) {
            if (it != array.constBegin()) {
                out += ',';
            }
            if (!writeJsonHead(*it, out, limit)) {
                return false;
            }
        }
        out += ']';
        return out.size() <= limit;
    }
    if (value.isString()) {
        appendJsonString(value.toString(), out, limit);
        return out.size() <= limit;
    }
    const QByteArray written = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(written.constData() + 1, static_cast<size_t>(written.size() - 2));
    return out.size() <= limit;
}

// nubokit::toString(value) (objects and arrays as compact JSON) written only until it has more than `limit`
// bytes: a parsed reply of any size costs that much, never a copy of itself. `whole` tells whether this is all of
// the text.
std::string jsonTextHead(const JsonQtValue& value, size_t limit, bool* whole)
{
    const QJsonValue& content = value.constRef();
    std::string text;
    if (content.isObject() || content.isArray()) {
        *whole = writeJsonHead(content, text, limit);
    } else if (content.isString()) {
        const QString string = content.toString();
        text = string.left(static_cast<int>(limit + 1)).toStdString();
        *whole = string.size() <= static_cast<int>(limit + 1);
    } else {
        text = toString(value);
        *whole = true;
    }
    return text;
}

// The note of a head whose text goes on for an unknown length.
std::string unknownLengthNote()
{
    return " ... (more than " + std::to_string(REPLY_EXCERPT_BYTES) + " bytes)";
}

// The secrets of URLs in `text` (user information, query values, session paths) masked, each byte by `mask`.
void maskUrlForms(std::string& text, char mask)
{
    maskSpans(text, userInfoSpans(text), mask);
    maskQueryValues(text, mask);
    maskSessionSegments(text, mask);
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

bool isSecretQueryName(const std::string& name)
{
    return isSecretName(name) || isEqualsIgnoreCase(name, OAUTH_CODE_NAME);
}

bool isSecretHeaderName(const std::string& name)
{
    const std::string trimmed = trim(name);
    return spellsSecretHeaderName(trimmed.c_str(), trimmed.size());
}

std::string maskAll(const std::string& text, char mask)
{
    return std::string(text.size(), mask);
}

std::string maskSecretUrlParts(const std::string& text, char mask)
{
    std::string result = text;
    maskUrlForms(result, mask);
    return result;
}

std::string maskSecretText(const std::string& text)
{
    return maskSecretText(text, SecretValues());
}

std::string maskSecretText(const std::string& text, const SecretValues& values)
{
    // The values first, whatever stands around them. The URL forms last: no mask before them ends where one of
    // their forms could begin.
    const SecretSpans echoes = values.find(text);
    std::string source = echoes.empty() ? text : replaceSpans(text, echoes);
    // Members, elements and lines of text are all looked for in the text as it stands, so that none hides
    // another. A member's mask may take the start of a URL that runs on past it, so the URL rules read the text
    // as it stands too.
    std::string urls = source;
    maskUrlForms(urls, '*');
    std::string result;
    if (!maskJsonMembersAndXmlElements(source, textValueSpans(source), &result, &urls)) {
        result.swap(urls);
    }
    maskUrlForms(result, '*');
    return result;
}

std::string maskSecretDumpText(const std::string& text, char mask, const SecretValues& values)
{
    std::string result = text;
    maskSpans(result, values.find(result), mask);
    // Members, elements and lines of text are all looked for in the text as it stands, so that none hides
    // another: the members are removed from the text in which the others are masked.
    Spans elements;
    XmlSecretElementScan scan(result);
    size_t begin = 0;
    size_t end = 0;
    while (scan.next(&begin, &end)) {
        addSpan(elements, begin, end);
    }
    std::string masked = result;
    maskSpans(masked, elements, mask);
    maskSpans(masked, textValueSpans(result), mask);
    // A member's removal may take the start of a URL that runs on past it and leave its secret without what
    // tells it, so the URL rules read the text as it stands too (and read the rest again once it is joined).
    std::string urls = result;
    maskUrlForms(urls, mask);
    for (size_t i = 0; i < urls.size(); ++i) {
        if (urls[i] != result[i]) {
            masked[i] = mask;
        }
    }
    removeJsonMembers(&result, SecretNames(), &masked);
    maskUrlForms(result, mask);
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

std::string secretSafeHead(const std::string& text, size_t begin, size_t length, const SecretValues& values, char mask)
{
    std::string head = text.substr(begin, length);
    if (begin + length >= text.size()) {
        return head;
    }
    // A URL's authority runs up to its '/': no password is longer than this.
    const size_t userInfoReach = 1024;
    const std::string window = text.substr(begin, length + std::max(values.reach(), userInfoReach));
    Spans crossing;
    for (const auto& span : values.find(window)) {
        if (span.first < length && span.second > length) {
            addSpan(crossing, span.first, length);
        }
    }
    // User information counts as cut when its '@' is: without it, the head shows no user information.
    for (const auto& span : userInfoSpans(window)) {
        int level = 0;
        size_t atEnd = span.second + 1;
        if (window[span.second] == '%') {
            percentEscapeAt(window, span.second, &level, &atEnd);
        }
        if (span.first < length && atEnd > length) {
            addSpan(crossing, span.first, std::min(span.second, length));
        }
    }
    if (crossing.empty()) {
        return head;
    }
    if (mask != 0) {
        maskSpans(head, crossing, mask);
        return head;
    }
    return replaceSpans(head, crossing);
}

std::string maskedReplyExcerpt(const std::string& text)
{
    return maskSecretText(secretSafeHead(text, 0, replyHead(text).size(), SecretValues(), 0)) + replyLengthNote(text);
}

std::string jsonExcerpt(const JsonQtValue& value, const SecretValues& values,
                        const std::function<std::string(const std::string&)>& mask)
{
    // Written a little past the head, so that a secret that the cut splits is seen whole.
    bool whole = false;
    const std::string text = jsonTextHead(value, REPLY_EXCERPT_BYTES + 1024 + values.reach(), &whole);
    const std::string head = secretSafeHead(text, 0, replyHead(text).size(), values, 0);
    return mask(head) + (whole ? replyLengthNote(text) : unknownLengthNote());
}

std::string maskedMembersExcerpt(const JsonQtValue& value)
{
    return jsonExcerpt(value, SecretValues(), [](const std::string& head) { return maskSecretText(head); });
}

std::string maskSecretCookies(const std::string& value, char mask)
{
    std::string result = value;
    Spans spans;
    addSecretCookieSpans(result, 0, result.size(), spans);
    maskSpans(result, spans, mask);
    return result;
}

void removeSecretMembers(std::string* text)
{
    if (text) {
        removeJsonMembers(text, SecretNames());
    }
}

} // namespace nubokit
