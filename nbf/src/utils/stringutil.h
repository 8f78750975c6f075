#ifndef NBF_UTILS_STRINGUTIL_H
#define NBF_UTILS_STRINGUTIL_H

// Text helpers shared by every layer. Texts are byte strings holding UTF-8; case changes and comparisons
// work on ASCII bytes only. Every function may be called from any thread; none keeps state.

#include <cstddef>
#include <string>
#include <vector>

namespace nubokit {

// Line ends of the task log and the request dump.
extern const std::string NEW_LINE_NO_RETURN;
extern const std::string NEW_LINE;

// Decimal text, printf style ("%lld", "%f", ...). The double form always uses a point, whatever the locale.
std::string toString(long long value);
std::string toString(unsigned long long value);
std::string toString(long value);
std::string toString(unsigned long value);
std::string toString(int value);
std::string toString(unsigned int value);
std::string toString(double value);
std::string toString(bool value);
std::string toString(const char* text);

// As atoi / atoll: leading white space, an optional sign, digits up to the first other byte; 0 without digits.
int str2Int(const std::string& text);
long long str2Int64(const std::string& text);
std::vector<long long> toIntVector(const std::vector<std::string>& texts);

// Whole-text match of an optional sign, digits and an optional point followed by digits.
// The empty text and a lone sign match.
bool isNumber(const std::string& text);
// "true" / "false" in any letter case, nothing else.
bool isTrue(const std::string& text);
bool isFalse(const std::string& text);

bool isEqualsIgnoreCase(const std::string& a, const std::string& b);
// Whether `part` matches `text` from position `first` on; false when it does not fit.
bool isEqualsIgnoreCase(const std::string& text, size_t first, const std::string& part);
// Compares exactly n bytes (not stopping at NUL); the same pointer, even null, is equal.
bool isEqualsIgnoreCase(const char* a, const char* b, size_t n);
// Whether `text` contains `part`, letter case ignored; an empty part is always contained.
bool findIgnoreCase(const std::string& text, const std::string& part);
// Case-sensitive; a null prefix matches.
bool strStartsWith(const std::string& text, const char* prefix);
// Removes every `c` in place; answers whether anything was removed.
bool eraseChar(std::string& text, char c);
std::string subStrlowerCase(const std::string& text, size_t start, size_t count);
// Space, tab, LF, VT, FF and CR: what trim drops.
bool isWhiteSpace(unsigned char c);
// A text made only of white space comes back unchanged.
std::string trim(const std::string& text);
bool isEmpty(const std::string& text, bool whiteSpaceOnly);

// Lower-case hex, two digits per byte; empty for null or zero length.
std::string toHexString(const unsigned char* data, size_t len);
// The value of a hex digit of either case; -1 for any other byte.
int hexDigitValue(char c);
// The bytes of a text of hex digits (either case), two digits a byte; false, leaving `bytes` alone, for a
// text of odd length or with any other character.
bool fromHexString(const std::string& hex, std::string& bytes);
// MD5 hex of the text up to its first NUL byte.
std::string md5(const std::string& text);

// File names are UTF-8 on this platform: both return an unchanged copy.
std::string utf8ToLocal(const std::string& text);
std::string localToUtf8(const std::string& text);

// The first gzip member of `data`, inflated; the empty text when it is not gzip or is corrupt.
// A member cut short gives what could be inflated up to the cut.
std::string uncompressGzip(const std::string& data);

// How inflateGzipMember ended: the first member inflated to its end; the data is not gzip, is corrupt or ends
// before the member does; or the member would inflate to more than the limit.
enum class GzipOutcome { Whole, Broken, OverLimit };
// Inflates the first gzip member of `data` into `out` (replacing it), holding at most `limit` bytes there (0:
// no limit): inflation stops as soon as more would come out, so a small bomb never costs more than `limit`.
GzipOutcome inflateGzipMember(const std::string& data, size_t limit, std::string* out);

// The current moment as an HTTP date, e.g. "Tue, 15 Dec 2026 01:42:40 GMT". It enters request signatures.
std::string makeGMTNow();

// Writes the pieces of `text` between delimiters to `out`, as successive getline calls would:
// "a;;b" gives a, "" and b; "a;" gives only a; ";a" gives "" and a; "" gives nothing.
template <typename OutputIterator> void split(const std::string& text, char delim, OutputIterator out)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(delim, begin);
        if (end == std::string::npos) {
            *out++ = text.substr(begin);
            return;
        }
        *out++ = text.substr(begin, end - begin);
        begin = end + 1;
    }
}

// Append the SDK's fallback folder name "nubokit_temp_dir" to `path` (no separator added).
bool getTempDirLocal8Bit(std::string& path);
bool getTempDir(std::string& path);

} // namespace nubokit

#endif
