#include "nubokit/secretmask.h"

#include <algorithm>
#include <cctype>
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

void maskQueryValues(std::string& text, char mask)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsParameter = text[i] == '?' || text[i] == '&';
        const bool startsLine = i == 0 || text[i - 1] == '\n';
        if (!startsParameter && !startsLine) {
            continue;
        }
        const size_t nameBegin = startsParameter ? i + 1 : i;
        size_t equals = nameBegin;
        while (equals < text.size() && text[equals] != '=' && text[equals] != '?' && !endsUrlPart(text[equals])) {
            ++equals;
        }
        if (equals >= text.size() || text[equals] != '=' || equals == nameBegin ||
            !isSecretQueryName(text.substr(nameBegin, equals - nameBegin))) {
            continue;
        }
        const size_t valueEnd = urlPartEnd(text, equals + 1, false);
        maskRange(text, equals + 1, valueEnd, mask);
        i = valueEnd > i ? valueEnd - 1 : i;
    }
}

// Masks the segment after every `prefix`; with `subfolders`, the segment after one of them when it comes
// first.
void maskSegmentsAfter(std::string& text, const std::string& prefix, const std::vector<const char*>& subfolders,
                       char mask)
{
    const std::string lower = lowered(text);
    size_t found = lower.find(prefix);
    while (found != std::string::npos) {
        size_t begin = found + prefix.size();
        size_t end = urlPartEnd(text, begin, true);
        for (const char* subfolder : subfolders) {
            if (lower.compare(begin, end - begin, subfolder) == 0 && end < text.size() && text[end] == '/') {
                begin = end + 1;
                end = urlPartEnd(text, begin, true);
                break;
            }
        }
        maskRange(text, begin, end, mask);
        found = lower.find(prefix, end);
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

// Calls `found(keyBegin, keyEnd, depth)` for every place where `"key"` (letter case ignored) stands in the
// text, plain or escaped inside a JSON string, from the end of the text backwards, so that `found` may
// change the text after keyBegin.
template <typename Found> void forEachKeyBackwards(const std::string& text, const std::string& key, Found found)
{
    const std::string plainKey = "\"" + lowered(key) + "\"";
    const std::string escapedKey = "\\\"" + lowered(key) + "\\\"";
    const std::string lower = lowered(text);
    size_t from = lower.size();
    while (from > 0) {
        const size_t plain = lower.rfind(plainKey, from - 1);
        const size_t escaped = lower.rfind(escapedKey, from - 1);
        if (plain == std::string::npos && escaped == std::string::npos) {
            return;
        }
        const bool isEscaped = plain == std::string::npos || (escaped != std::string::npos && escaped > plain);
        const size_t keyBegin = isEscaped ? escaped : plain;
        found(keyBegin, keyBegin + (isEscaped ? escapedKey.size() : plainKey.size()), isEscaped ? 1 : 0);
        from = keyBegin;
    }
}

// The text of every secret JSON member's value becomes a quoted SECRET_MASK, also where the JSON is cut off
// or broken.
void maskJsonMembers(std::string& text)
{
    for (const std::string& name : secretNames()) {
        forEachKeyBackwards(text, name, [&](size_t, size_t keyEnd, int depth) {
            size_t valueBegin = 0;
            const size_t end = memberEnd(text, keyEnd, depth, &valueBegin);
            if (end != std::string::npos) {
                const std::string quote = depth == 1 ? "\\\"" : "\"";
                text.replace(valueBegin, end - valueBegin, quote + SECRET_MASK + quote);
            }
        });
    }
}

// The content of every secret XML element ("<Token>...") up to the next tag, or to the end of a cut text,
// becomes SECRET_MASK.
void maskXmlElements(std::string& text)
{
    for (const std::string& name : secretNames()) {
        const std::string open = "<" + name;
        std::string lower = lowered(text);
        for (size_t found = lower.find(open); found != std::string::npos; found = lower.find(open, found + 1)) {
            const size_t after = found + open.size();
            if (after < lower.size() && lower[after] != '>' && lower[after] != ' ') {
                continue;
            }
            const size_t contentBegin = lower.find('>', after);
            if (contentBegin == std::string::npos) {
                break;
            }
            size_t contentEnd = lower.find('<', contentBegin + 1);
            if (contentEnd == std::string::npos) {
                contentEnd = lower.size();
            }
            if (contentEnd > contentBegin + 1) {
                text.replace(contentBegin + 1, contentEnd - contentBegin - 1, SECRET_MASK);
                lower = lowered(text);
            }
        }
    }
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
    for (const char* secret : SECRET_NAMES) {
        if (isEqualsIgnoreCase(name, secret)) {
            return true;
        }
    }
    return false;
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
    std::string result = text;
    maskJsonMembers(result);
    maskXmlElements(result);
    return maskSecretUrlParts(result, '*');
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
