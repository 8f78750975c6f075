/*
 * Gathers text helpers: number formatting and parsing, ASCII case folding, trimming, hexadecimal,
 * gzip inflation and a GMT date. They share no mutable state. The case-insensitive comparisons and
 * the search end in the pointer overload, which folds through lowerAscii, so the locale plays no
 * part in them. Both gzip functions feed zlib in slices through a 64 KiB output buffer, but on
 * input that ends early uncompressGzip returns what it has, while inflateGzipMember answers
 * Broken.
 */
#include "utils/stringutil.h"

#include "utils/md5.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <zlib.h>

namespace nubokit {

const std::string NEW_LINE_NO_RETURN = "\n";
const std::string NEW_LINE = "\n";

namespace {

const char sTable[] = "0123456789abcdef";

template <typename T> std::string formatNumber(const char* format, T value)
{
    // The longest 64-bit value takes 20 characters, sign included, so the text and its terminator
    // fit and length stays below the buffer size.
    char buffer[32];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer, static_cast<size_t>(length));
}

// Folds A to Z alone; other bytes, those of multi-byte UTF-8 characters included, pass unchanged.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string toString(long long value)
{
    return formatNumber("%lld", value);
}
std::string toString(unsigned long long value)
{
    return formatNumber("%llu", value);
}
std::string toString(long value)
{
    return formatNumber("%ld", value);
}
std::string toString(unsigned long value)
{
    return formatNumber("%lu", value);
}
std::string toString(int value)
{
    return formatNumber("%d", value);
}
std::string toString(unsigned int value)
{
    return formatNumber("%u", value);
}
std::string toString(bool value)
{
    return value ? "true" : "false";
}
std::string toString(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string toString(double value)
{
    // printf's "%f" follows LC_NUMERIC, which Qt sets from the user's environment; to_chars never does.
    // A double's fixed form has at most 309 integer digits.
    char buffer[400];
    // Sign, 309 digits, point and six decimals make 317 characters, so the conversion cannot run
    // out of room and result.ec needs no check. 1.5 becomes "1.500000".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Parsing stops at the first character that cannot continue the number: "12ab" gives 12 and "x"
// gives 0. The value must fit an int, as atoi does not define overflow.
int str2Int(const std::string& text)
{
    return std::atoi(text.c_str());
}
long long str2Int64(const std::string& text)
{
    return std::atoll(text.c_str());
}

std::vector<long long> toIntVector(const std::vector<std::string>& texts)
{
    std::vector<long long> numbers;
    numbers.reserve(texts.size());
    for (const std::string& text : texts) {
        numbers.push_back(str2Int64(text));
    }
    return numbers;
}

bool isNumber(const std::string& text)
{
    // ^(\-|\+)?[0-9]*(\.[0-9]+)? as a whole-text match, by hand: std::regex recurses once per character
    // and overflows the stack on long texts from the network.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    while (i < n && isDigit(text[i])) {
        ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        // A point needs a digit after it, so "5." fails while ".5" passes.
        if (i == n || !isDigit(text[i])) {
            return false;
        }
        while (i < n && isDigit(text[i])) {
            ++i;
        }
    }
    // Leftover characters mean no match: "1e3" stops at the e. Sign and integer digits are both
    // optional, so the empty text and a lone sign pass, as in the pattern above.
    return i == n;
}

bool isTrue(const std::string& text)
{
    return text.size() == 4 && isEqualsIgnoreCase(text, "true");
}

bool isFalse(const std::string& text)
{
    return text.size() == 5 && isEqualsIgnoreCase(text, "false");
}

bool isEqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && isEqualsIgnoreCase(a.data(), b.data(), a.size());
}

bool isEqualsIgnoreCase(const std::string& text, size_t first, const std::string& part)
{
    // Subtracting after first is known to be in range avoids the wrap-around that first +
    // part.size() could suffer. An empty part matches at every position up to the end.
    if (first > text.size() || part.size() > text.size() - first) {
        return false;
    }
    return isEqualsIgnoreCase(text.data() + first, part.data(), part.size());
}

bool isEqualsIgnoreCase(const char* a, const char* b, size_t n)
{
    // Identical pointers, two nulls included, are equal without a byte being read. One null
    // against a real pointer is unequal even when n is 0.
    if (a == b) {
        return true;
    }
    if (!a || !b) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool findIgnoreCase(const std::string& text, const std::string& part)
{
    // Adding to i instead of subtracting from text.size() keeps the bound right when part is
    // longer than text: the loop does not run. An empty part is found at once, even in an empty
    // text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (isEqualsIgnoreCase(text.data() + i, part.data(), part.size())) {
            return true;
        }
    }
    return false;
}

bool strStartsWith(const std::string& text, const char* prefix)
{
    // A null prefix counts as an empty one.
    if (!prefix) {
        return true;
    }
    const size_t length = std::strlen(prefix);
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

bool eraseChar(std::string& text, char c)
{
    const size_t before = text.size();
    // remove only shifts the kept characters forward; erase cuts off the stale tail, and the
    // changed size tells whether c occurred.
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text.size() != before;
}

std::string subStrlowerCase(const std::string& text, size_t start, size_t count)
{
    // substr would throw for a start beyond the end. A count that runs past the end needs no
    // check, since substr shortens it.
    if (start >= text.size()) {
        return std::string();
    }
    std::string part = text.substr(start, count);
    for (char& c : part) {
        c = lowerAscii(c);
    }
    return part;
}

bool isWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& text)
{
    std::string copy = text;
    size_t first = 0;
    while (first < copy.size() && isWhiteSpace(static_cast<unsigned char>(copy[first]))) {
        ++first;
    }
    if (first == copy.size()) {
        return copy;
    }
    copy.erase(0, first);
    size_t last = copy.size();
    while (last > 0 && isWhiteSpace(static_cast<unsigned char>(copy[last - 1]))) {
        --last;
    }
    copy.erase(last);
    return copy;
}

bool isEmpty(const std::string& text, bool whiteSpaceOnly)
{
    if (!whiteSpaceOnly) {
        return text.empty();
    }
    for (char c : text) {
        if (!isWhiteSpace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string toHexString(const unsigned char* data, size_t len)
{
    std::string hex;
    if (!data || len == 0) {
        return hex;
    }
    hex.reserve(len * 2);
    for (size_t i = 0; i < len; ++i) {
        // High half first: byte 74 (0x4A) becomes "4a".
        hex.push_back(sTable[data[i] >> 4]);
        hex.push_back(sTable[data[i] & 0x0F]);
    }
    return hex;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool fromHexString(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2 != 0) {
        return false;
    }
    std::string decoded;
    decoded.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Undoes toHexString, in either case: "4A" gives 4 << 4 | 10 = 74.
        decoded.push_back(static_cast<char>(high << 4 | low));
    }
    // bytes changes only here, after the whole text decoded, so a failure leaves it as it was. An
    // empty text succeeds and empties it.
    bytes.swap(decoded);
    return true;
}

std::string md5(const std::string& text)
{
    // strlen ends the message at the first zero byte; anything after it is not hashed.
    MD5 digest(reinterpret_cast<const unsigned char*>(text.c_str()), std::strlen(text.c_str()));
    return toHexString(digest.digest(), 16);
}

std::string utf8ToLocal(const std::string& text)
{
    return text;
}
std::string localToUtf8(const std::string& text)
{
    return text;
}

std::string uncompressGzip(const std::string& data)
{
    z_stream stream;
    // Zeroed fields select zlib's default allocators and leave avail_in at 0, so the first round
    // of the loop hands over the first slice.
    std::memset(&stream, 0, sizeof stream);
    // Window bits 31: a gzip wrapper only.
    if (inflateInit2(&stream, 31) != Z_OK) {
        return std::string();
    }
    std::string result;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    size_t remaining = data.size();
    const size_t chunk = 65536;
    std::vector<unsigned char> buffer(chunk);
    bool filled = true;
    while (filled) {
        // zlib counts input in 32-bit units; feed larger bodies in slices.
        if (stream.avail_in == 0 && remaining > 0) {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(remaining, 1u << 30));
            remaining -= stream.avail_in;
        }
        stream.next_out = buffer.data();
        stream.avail_out = chunk;
        int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
            inflateEnd(&stream);
            // An error also discards the output of earlier rounds.
            return std::string();
        }
        const size_t produced = chunk - stream.avail_out;
        result.append(reinterpret_cast<const char*>(buffer.data()), produced);
        // A full buffer means zlib may hold more output; a used-up slice with input behind it
        // needs another round too. 100000 inflated bytes take two rounds, 65536 and then 34464,
        // and the part-filled second one ends the loop.
        filled = produced == chunk || (status == Z_OK && stream.avail_in == 0 && remaining > 0);
    }
    inflateEnd(&stream);
    return result;
}

// Inflates the first gzip member and ignores bytes after it. Unless the outcome is Whole, out may
// hold just the beginning of the content. out must not point to data, because it is cleared before
// data is read.
GzipOutcome inflateGzipMember(const std::string& data, size_t limit, std::string* out)
{
    out->clear();
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 31) != Z_OK) {
        return GzipOutcome::Broken;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    size_t remaining = data.size();
    unsigned char buffer[65536];
    GzipOutcome outcome = GzipOutcome::Broken;
    for (;;) {
        // zlib counts input in 32-bit units; feed larger bodies in slices.
        if (stream.avail_in == 0 && remaining > 0) {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(remaining, 1u << 30));
            remaining -= stream.avail_in;
        }
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - stream.avail_out;
        // Tested before appending, so out never grows past limit; 0 means no limit. With a limit
        // of 100000 and 65536 bytes held, 34464 more still pass and 34465 do not.
        if (limit > 0 && out->size() + produced > limit) {
            outcome = GzipOutcome::OverLimit;
            break;
        }
        out->append(reinterpret_cast<const char*>(buffer), produced);
        if (status == Z_STREAM_END) {
            outcome = GzipOutcome::Whole;
            break;
        }
        // With no input left and room in the buffer, zlib cannot advance. A full buffer is not
        // starved, as output may still be pending; the next round settles it, and Z_BUF_ERROR
        // alone is therefore not taken as corruption.
        const bool starved = stream.avail_in == 0 && remaining == 0 && produced < sizeof buffer;
        if ((status != Z_OK && status != Z_BUF_ERROR) || starved) {
            break; // corrupt, or the input ended before the member did
        }
    }
    inflateEnd(&stream);
    return outcome;
}

std::string makeGMTNow()
{
    // Fixed English names, unlike those of strftime, do not follow the locale. Both tables are
    // indexed from 0, as tm_wday (Sunday first) and tm_mon are.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm utc;
    // gmtime_r fills the caller's struct, so concurrent calls share no buffer.
    gmtime_r(&now, &utc);
    char buffer[64];
    int length =
        std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                      months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return std::string(buffer, static_cast<size_t>(length));
}

bool getTempDirLocal8Bit(std::string& path)
{
    // Appends, so a prefix already in path is kept.
    path += "nubokit_temp_dir";
    return true;
}

bool getTempDir(std::string& path)
{
    // The name is built separately so that the conversion covers it alone and not the caller's
    // prefix.
    std::string name;
    getTempDirLocal8Bit(name);
    path += localToUtf8(name);
    return true;
}

} // namespace nubokit
