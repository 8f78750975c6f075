#include "nubokit/secretmask.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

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

// The secret name that `text` spells from `begin` up to `end` (exclusive), letter case ignored; a name of
// the list is never longer than this.
const size_t MAX_SECRET_NAME_LENGTH = 24;

bool isSecretNameAt(const std::string& text, size_t begin, size_t end)
{
    if (end <= begin || end - begin > MAX_SECRET_NAME_LENGTH) {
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
        if ((*lengths)[i] == end - begin && isEqualsIgnoreCase(text.c_str() + begin, SECRET_NAMES[i], end - begin)) {
            return true;
        }
    }
    return false;
}

// Whether the query name from `begin` up to `end` carries a secret (isSecretQueryName).
bool isSecretQueryNameAt(const std::string& text, size_t begin, size_t end)
{
    const size_t codeLength = std::strlen(OAUTH_CODE_NAME);
    return isSecretNameAt(text, begin, end) ||
        (end - begin == codeLength && isEqualsIgnoreCase(text.c_str() + begin, OAUTH_CODE_NAME, codeLength));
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

std::string lowered(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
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

void maskQueryValues(std::string& text, char mask)
{
    // A name starts after '?' or '&', and at the start of a line: only those places are looked at, found
    // by a search that vectorises rather than by asking every byte.
    ForwardFinder questions(text, '?');
    ForwardFinder ampersands(text, '&');
    ForwardFinder newlines(text, '\n');
    size_t i = 0;
    while (i < text.size()) {
        const bool startsParameter = text[i] == '?' || text[i] == '&';
        const bool startsLine = i == 0 || text[i - 1] == '\n';
        size_t next = i + 1;
        if (startsParameter || startsLine) {
            const size_t nameBegin = startsParameter ? i + 1 : i;
            size_t equals = nameBegin;
            // A name longer than any secret's is not looked at further.
            while (equals < text.size() && equals - nameBegin <= MAX_SECRET_NAME_LENGTH && text[equals] != '=' &&
                   text[equals] != '?' && !endsUrlPart(text[equals])) {
                ++equals;
            }
            if (equals < text.size() && text[equals] == '=' && equals != nameBegin &&
                isSecretQueryNameAt(text, nameBegin, equals)) {
                const size_t valueEnd = urlPartEnd(text, equals + 1, false);
                maskRange(text, equals + 1, valueEnd, mask);
                next = std::max(valueEnd, next);
            }
        }
        const size_t newline = newlines.from(next - 1);
        i = std::min({questions.from(next), ampersands.from(next),
                      newline == std::string::npos ? std::string::npos : newline + 1});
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

// Reads JSON that may itself stand escaped inside a JSON string. At depth 1 a character comes either as
// itself or behind a backslash: a backslash and a quote read as a quote, two backslashes as one.
class EscapedReader {
public:
    EscapedReader(const std::string& text, size_t position, int depth)
        : m_text(text), m_position(position), m_depth(depth)
    {}

    bool atEnd() const { return m_position >= m_text.size(); }
    size_t position() const { return m_position; }
    // The next character at this depth, or 0 at the end; a bare quote at depth 1 ends the outer string
    // and reads as the end.
    char peek() const
    {
        if (atEnd()) {
            return 0;
        }
        if (m_depth == 0) {
            return m_text[m_position];
        }
        if (m_text[m_position] == '"') {
            return 0;
        }
        if (m_text[m_position] == '\\') {
            return m_position + 1 < m_text.size() ? m_text[m_position + 1] : 0;
        }
        return m_text[m_position];
    }
    void next()
    {
        if (m_depth > 0 && m_text[m_position] == '\\' && m_position + 1 < m_text.size()) {
            m_position += 2;
        } else {
            ++m_position;
        }
    }
    void skipSpace()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n') {
            next();
        }
    }

private:
    const std::string& m_text;
    size_t m_position;
    int m_depth;
};

// Moves past one string (the reader stands on its opening quote); false when the text ends first.
bool skipString(EscapedReader& reader)
{
    reader.next();
    while (char c = reader.peek()) {
        reader.next();
        if (c == '\\') {
            if (!reader.peek()) {
                return false;
            }
            reader.next();
        } else if (c == '"') {
            return true;
        }
    }
    return false;
}

// Moves past one JSON value of any type; false when the text ends before it does.
bool skipValue(EscapedReader& reader)
{
    const char first = reader.peek();
    if (first == '"') {
        return skipString(reader);
    }
    if (first == '{' || first == '[') {
        int nesting = 0;
        while (char c = reader.peek()) {
            if (c == '"') {
                if (!skipString(reader)) {
                    return false;
                }
                continue;
            }
            reader.next();
            if (c == '{' || c == '[') {
                ++nesting;
            } else if ((c == '}' || c == ']') && --nesting == 0) {
                return true;
            }
        }
        return false;
    }
    // A number, true, false or null.
    bool any = false;
    while (char c = reader.peek()) {
        if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            break;
        }
        reader.next();
        any = true;
    }
    return any;
}

// The end of the member whose key's closing quote ends just before `keyEnd`: npos when no colon follows the
// key (it is a value, not a member), text.size() when the text ends before the value does. `valueBegin`,
// when given, receives where the value starts.
size_t memberEnd(const std::string& text, size_t keyEnd, int depth, size_t* valueBegin = nullptr)
{
    EscapedReader reader(text, keyEnd, depth);
    reader.skipSpace();
    if (reader.peek() != ':') {
        return std::string::npos;
    }
    reader.next();
    reader.skipSpace();
    if (valueBegin) {
        *valueBegin = reader.position();
    }
    if (!reader.peek()) {
        return text.size();
    }
    return skipValue(reader) ? reader.position() : text.size();
}

// Where the key that opens at `quote` ("key" plainly, \"key\" escaped at depth 1) ends, when it names a
// secret; npos otherwise. Looks at no more than a name's length of text.
size_t secretKeyEnd(const std::string& text, size_t quote, int depth)
{
    const size_t nameBegin = quote + (depth == 1 ? 2 : 1);
    size_t i = nameBegin;
    while (i < text.size() && i - nameBegin <= MAX_SECRET_NAME_LENGTH) {
        if (depth == 0 && text[i] == '"') {
            return isSecretNameAt(text, nameBegin, i) ? i + 1 : std::string::npos;
        }
        if (depth == 1 && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            return isSecretNameAt(text, nameBegin, i) ? i + 2 : std::string::npos;
        }
        if (text[i] == '"' || text[i] == '\\') {
            return std::string::npos;
        }
        ++i;
    }
    return std::string::npos;
}

// The text of every secret JSON member's value becomes a quoted SECRET_MASK, also where the JSON is cut off,
// broken, or itself escaped into a JSON string. One pass: a masked value is never looked at again. The masked
// text goes to `masked` only when something was masked (true).
// The secret member whose key opens at `at`, if any: where its value begins and where the member ends.
struct SecretMember {
    int depth = 0;
    size_t valueBegin = 0;
    size_t end = std::string::npos;
};

SecretMember secretMemberAt(const std::string& text, size_t at)
{
    SecretMember member;
    if (text[at] == '"') {
        member.depth = 0;
    } else if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '"') {
        member.depth = 1;
    } else {
        return member;
    }
    const size_t keyEnd = secretKeyEnd(text, at, member.depth);
    if (keyEnd != std::string::npos) {
        member.end = memberEnd(text, keyEnd, member.depth, &member.valueBegin);
    }
    return member;
}

bool maskJsonMembers(const std::string& text, std::string* masked)
{
    std::string& out = *masked;
    out.clear();
    size_t copied = 0;
    // A member's key opens at a quote or at an escaped one.
    ForwardFinder quotes(text, '"');
    ForwardFinder backslashes(text, '\\');
    size_t i = std::min(quotes.from(0), backslashes.from(0));
    while (i < text.size()) {
        SecretMember member = secretMemberAt(text, i);
        if (member.end == std::string::npos) {
            i = std::min(quotes.from(i + 1), backslashes.from(i + 1));
            continue;
        }
        if (out.empty()) {
            // A short value grows into the mask: room enough that the text is never moved, of which only
            // what is written is ever touched.
            out.reserve(text.size() + text.size() / 2 + 16);
        }
        out.append(text, copied, member.valueBegin - copied);
        for (;;) {
            const char* const quote = member.depth == 1 ? "\\\"" : "\"";
            out.append(quote).append(SECRET_MASK).append(quote);
            copied = member.end;
            // A value may end in a secret key of its own ("token":"token":"..."): that member's value lies past
            // the end, and is masked as well. Such a key starts within a name's length of the end.
            SecretMember next;
            const size_t windowBegin =
                std::max(member.valueBegin, copied - std::min(copied, MAX_SECRET_NAME_LENGTH + 3));
            for (size_t at = windowBegin; at < copied && next.end == std::string::npos; ++at) {
                const SecretMember candidate = secretMemberAt(text, at);
                if (candidate.end != std::string::npos && candidate.valueBegin >= copied) {
                    next = candidate;
                }
            }
            if (next.end == std::string::npos) {
                break;
            }
            out.append(text, copied, next.valueBegin - copied);
            member = next;
        }
        i = std::min(quotes.from(copied), backslashes.from(copied));
    }
    if (copied == 0) {
        return false;
    }
    out.append(text, copied, std::string::npos);
    return true;
}

// The content of every secret XML element ("<Token>...") up to the next tag, or to the end of a cut text,
// becomes SECRET_MASK. One pass; the masked text goes to `masked` only when something was masked (true).
bool maskXmlElements(const std::string& text, std::string* masked)
{
    std::string& out = *masked;
    out.clear();
    ForwardFinder tagEnd(text, '>');
    ForwardFinder tagStart(text, '<');
    size_t copied = 0;
    for (size_t open = tagStart.from(0); open != std::string::npos; open = tagStart.from(open + 1)) {
        size_t nameEnd = open + 1;
        while (nameEnd < text.size() && text[nameEnd] != '>' && text[nameEnd] != ' ' &&
               nameEnd - open <= MAX_SECRET_NAME_LENGTH) {
            ++nameEnd;
        }
        const bool named = nameEnd == text.size() || text[nameEnd] == '>' || text[nameEnd] == ' ';
        if (!named || !isSecretNameAt(text, open + 1, nameEnd)) {
            continue;
        }
        const size_t contentBegin = tagEnd.from(nameEnd);
        if (contentBegin == std::string::npos) {
            break; // no tag closes after here: nothing further has content
        }
        size_t contentEnd = tagStart.from(contentBegin + 1);
        if (contentEnd == std::string::npos) {
            contentEnd = text.size();
        }
        if (contentEnd > contentBegin + 1) {
            if (out.empty()) {
                out.reserve(text.size() + text.size() / 2 + 16);
            }
            out.append(text, copied, contentBegin + 1 - copied).append(SECRET_MASK);
            copied = contentEnd;
        }
        if (contentEnd == text.size()) {
            break;
        }
        open = contentEnd - 1;
    }
    if (copied == 0) {
        return false;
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
    return isSecretNameAt(name, 0, name.size());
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
    // Each pass reads what the one before made, and a pass that masks nothing copies nothing: the text of a
    // reply is copied once, twice only when it holds both JSON and XML secrets.
    std::string json;
    const std::string& afterJson = maskJsonMembers(text, &json) ? json : text;
    std::string result;
    if (!maskXmlElements(afterJson, &result)) {
        result = &afterJson == &json ? std::move(json) : text;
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
    return text.size() <= REPLY_EXCERPT_BYTES ? std::string() : " ... (" + std::to_string(text.size()) + " bytes)";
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
    if (!text || key.empty()) {
        return;
    }
    const std::string plainKey = "\"" + lowered(key) + "\"";
    const std::string escapedKey = "\\\"" + lowered(key) + "\\\"";
    std::string lower = lowered(*text);
    size_t from = 0;
    while (from < lower.size()) {
        const size_t plain = lower.find(plainKey, from);
        const size_t escaped = lower.find(escapedKey, from);
        const size_t keyBegin = std::min(plain, escaped);
        if (keyBegin == std::string::npos) {
            return;
        }
        const int depth = keyBegin == escaped ? 1 : 0;
        const size_t keyEnd = keyBegin + (depth == 1 ? escapedKey.size() : plainKey.size());
        const size_t end = memberEnd(*text, keyEnd, depth);
        if (end == std::string::npos) {
            from = keyBegin + 1;
            continue;
        }
        // One separating comma goes with the member: the following one, else, for a last member, the one
        // before it.
        size_t eraseBegin = keyBegin;
        size_t eraseEnd = end;
        const size_t after = text->find_first_not_of(" \t\r\n", end);
        if (after != std::string::npos && (*text)[after] == ',') {
            eraseEnd = after + 1;
        } else {
            const size_t before = keyBegin == 0 ? std::string::npos : text->find_last_not_of(" \t\r\n", keyBegin - 1);
            if (before != std::string::npos && (*text)[before] == ',') {
                eraseBegin = before;
            }
        }
        text->erase(eraseBegin, eraseEnd - eraseBegin);
        lower.erase(eraseBegin, eraseEnd - eraseBegin);
        from = eraseBegin;
    }
}

void removeSecretMembers(std::string* text)
{
    for (const std::string& name : secretNames()) {
        removeJsonMember(text, name);
    }
}

} // namespace nubokit
