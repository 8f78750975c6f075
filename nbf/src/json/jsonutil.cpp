/*
 * Reads typed values out of parsed JSON in three layers. The strict readers look a member up, then
 * check or convert its kind, and throw when that fails. The defaulting conversions run the same
 * strict conversion and swallow whatever it throws. The optional readers turn a missing member
 * into a null value, which fails the conversion and so yields the default. A change to a strict
 * bool or number conversion therefore reaches the other two layers; text is apart, since toString
 * renders each kind directly.
 */
#include "json/jsonutil.h"

#include "utils/stringutil.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace nubokit {

namespace {

// std::stod reads the number through the C locale of the process, which Qt sets from the user's
// environment (a comma in many). from_chars always reads a point; its failures are mapped onto the
// exceptions std::stod would raise.
double parseDouble(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars rejects a leading plus sign that std::stod accepts, so one is skipped: "+1.5" is
    // read as 1.5.
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::invalid_argument) {
        throw std::invalid_argument("stod");
    }
    if (result.ec == std::errc::result_out_of_range) {
        throw std::out_of_range("stod");
    }
    return value;
}

} // namespace

JsonQtValue get(const JsonQtValue& v, const char* key)
{
    if (!key) {
        throw std::runtime_error("Null key.");
    }
    JsonQtValue member = v.value(key);
    // The lookup gives null both for an absent member and for a JSON null, so the two end in the
    // same exception.
    if (member.isNull()) {
        throw std::runtime_error("json object don't has the key!");
    }
    return member;
}

JsonQtValue opt(const JsonQtValue& v, const char* key)
{
    // The kind is tested first because a lookup in an array, string or number throws, and the
    // optional readers rely on a null value here.
    return v.isObject() ? v.value(key) : JsonQtValue();
}

bool getBool(const JsonQtValue& v)
{
    if (v.type() == kBoolType) {
        return v.toBool(false);
    }
    if (v.isString()) {
        const std::string text = v.toString(std::string());
        // Text that is neither word falls through to the final throw, as does a JSON number: 1 is
        // not taken for true.
        if (isTrue(text)) {
            return true;
        }
        if (isFalse(text)) {
            return false;
        }
    }
    throw std::runtime_error("json value is not a bool.");
}

bool getBool(const JsonQtValue& v, const char* key)
{
    return getBool(get(v, key));
}

std::string getString(const JsonQtValue& v, const char* key)
{
    const JsonQtValue member = get(v, key);
    // No conversion is tried: a member holding the number 5 throws here, while optString gives "5"
    // for it.
    if (!member.isString()) {
        throw std::runtime_error("json value is not a string.");
    }
    return member.toString(std::string());
}

long long getInt64(const JsonQtValue& v)
{
    switch (v.type()) {
    case kBoolType:
        return v.toBool(false) ? 1 : 0;
    case kNumberType:
        // The exact integer is preferred, since a trip through double would lose digits above
        // 2^53.
        if (v.isInt64()) {
            return v.toInt64(0);
        }
        if (v.isDouble()) {
            // The lower bound is inclusive because -2^63 itself fits, the upper one exclusive
            // because 2^63 is one past the largest value. NaN fails both comparisons and ends in
            // the throw. Within the range -2.7 gives -2.
            const double x = v.toDouble(0);
            // Beyond the 64-bit range a truncating conversion has no defined result.
            if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) {
                return static_cast<long long>(x);
            }
        }
        break;
    case kStringType: {
        const std::string text = v.toString(std::string());
        // A string of digits too large for 64 bits leaves through std::out_of_range from stoll,
        // not through the runtime_error below; a caller that must survive it has to catch both.
        if (isNumber(text) && text.find('.') == std::string::npos) {
            return std::stoll(text, nullptr, 10);
        }
        break;
    }
    default:
        break;
    }
    throw std::runtime_error("json can not convert to int64.");
}

long long getInt64(const JsonQtValue& v, const char* key)
{
    return getInt64(get(v, key));
}

int getInt(const JsonQtValue& v)
{
    // Going through unsigned keeps the masking well defined for negative input: 4294967297 gives
    // 1, and -1 becomes 0xFFFFFFFF and comes back as -1.
    return static_cast<int>(static_cast<unsigned long long>(getInt64(v)) & 0xFFFFFFFFULL);
}

int getInt(const JsonQtValue& v, const char* key)
{
    return getInt(get(v, key));
}

double getDouble(const JsonQtValue& v)
{
    switch (v.type()) {
    case kBoolType:
        return v.toBool(false) ? 1.0 : 0.0;
    case kNumberType:
        return v.toDouble(0);
    case kStringType: {
        const std::string text = v.toString(std::string());
        if (isNumber(text)) {
            // Can throw std::out_of_range for a magnitude that double cannot hold, besides the
            // runtime_error below.
            return parseDouble(text);
        }
        break;
    }
    default:
        break;
    }
    throw std::runtime_error("json can not convert to double.");
}

double getDouble(const JsonQtValue& v, const char* key)
{
    return getDouble(get(v, key));
}

JsonQtValue getArray(const JsonQtValue& v, const char* key)
{
    JsonQtValue member = get(v, key);
    if (!member.isArray()) {
        throw std::runtime_error("json is not a array.");
    }
    return member;
}

void getStrArray(const JsonQtValue& v, const char* key, std::vector<std::string>& out)
{
    const JsonQtValue array = getArray(v, key);
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        const JsonQtValue element = *it;
        if (!element.isString()) {
            throw std::runtime_error("json value is not a string.");
        }
        out.push_back(element.toString(std::string()));
    }
}

bool toBool(const JsonQtValue& v, bool def)
{
    try {
        return getBool(v);
    } catch (...) {
        // Catches everything, because the strict conversions can raise standard exceptions other
        // than runtime_error, such as those of stoll.
        return def;
    }
}

long long toInt64(const JsonQtValue& v, long long def)
{
    try {
        return getInt64(v);
    } catch (...) {
        return def;
    }
}

int toInt(const JsonQtValue& v, int def)
{
    try {
        // The default covers failed conversions only. A number too wide for int is not a failure:
        // 4294967297 returns 1, whatever `def` is.
        return getInt(v);
    } catch (...) {
        return def;
    }
}

double toDouble(const JsonQtValue& v, double def)
{
    try {
        return getDouble(v);
    } catch (...) {
        return def;
    }
}

std::string optString(const JsonQtValue& v, const char* key)
{
    // The null key is stopped here because opt passes its key on unchecked. A missing member
    // becomes null, which toString renders as empty text.
    return key ? toString(opt(v, key)) : std::string();
}

bool optBool(const JsonQtValue& v, const char* key, bool def)
{
    return key ? toBool(opt(v, key), def) : def;
}

long long optInt64(const JsonQtValue& v, const char* key, long long def)
{
    return key ? toInt64(opt(v, key), def) : def;
}

int optInt(const JsonQtValue& v, const char* key, int def)
{
    return key ? toInt(opt(v, key), def) : def;
}

double optDouble(const JsonQtValue& v, const char* key, double def)
{
    return key ? toDouble(opt(v, key), def) : def;
}

void optStrArray(const JsonQtValue& v, const char* key, std::vector<std::string>& out)
{
    if (!key) {
        return;
    }
    const JsonQtValue array = opt(v, key);
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        out.push_back(toString(*it));
    }
}

void optInt64Array(const JsonQtValue& v, const char* key, std::vector<long long>& out)
{
    if (!key) {
        return;
    }
    const JsonQtValue array = opt(v, key);
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        // An element that cannot be converted still appends 0, so positions keep matching the
        // source array: ["7", null, 2.9] appends 7, 0 and 2.
        out.push_back(toInt64(*it, 0));
    }
}

std::string toString(const JsonQtValue& v)
{
    switch (v.type()) {
    case kNullType:
        return std::string();
    case kBoolType:
        return v.toBool(false) ? "true" : "false";
    case kNumberType:
        // Non-integral numbers go first, then the integer ranges from narrow to wide. The unsigned
        // 64-bit form comes last and takes what no earlier test accepted.
        if (v.isDouble())
            return toString(v.toDouble(0));
        if (v.isInt())
            return toString(v.toInt(0));
        if (v.isUInt())
            return toString(v.toUInt(0));
        if (v.isInt64())
            return toString(v.toInt64(0));
        return toString(v.toUInt64(0));
    case kStringType:
        return v.toString(std::string());
    default:
        return v.serialize();
    }
}

} // namespace nubokit
