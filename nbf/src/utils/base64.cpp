/*
 * Converts between bytes and Base64 text. Encoding sizes the output string first, fills it by
 * index three bytes at a time and trims it to the count written; the standard and URL-safe forms
 * differ only in the alphabet passed in. Decoding strips the trailing padding, turns groups of up
 * to four characters into bytes through a lookup table, then trims the result. The low-level
 * routines never grow the string they are given, so it must be sized by the matching size function
 * beforehand.
 */
#include "utils/base64.h"

namespace nubokit {

namespace {

const char BASE64_ENCODE_TABLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char BASE64_ENCODE_URLSAFE_TABLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encodeWith(const unsigned char* data, size_t len, const char* alphabet)
{
    std::string out(calcEncodedSize(len), '\0');
    out.resize(encode(data, len, out, alphabet));
    return out;
}

// Characters outside the alphabet decode as all six bits set; decoding never fails.
unsigned sixBits(char c)
{
    const int value = decodeByte(c);
    return value < 0 ? 63u : static_cast<unsigned>(value);
}

} // namespace

size_t calcEncodedSize(size_t n)
{
    // Rounds up to whole groups: 1 to 3 bytes give 4 characters, 4 bytes give 8.
    return (n + 2) / 3 * 4;
}

size_t calcDecodedSize(size_t n)
{
    // An upper bound, as a short last group counts in full: 5 characters reserve 6 bytes.
    return (n + 3) / 4 * 3;
}

size_t encode(const unsigned char* data, size_t len, std::string& out, const char* alphabet)
{
    size_t written = 0;
    size_t i = 0;
    // Written as i + 3 <= len because len - 3 would wrap around for short input. The bytes 77, 97,
    // 110 give the indices 19, 22, 5, 46, which is "TWFu".
    for (; i + 3 <= len; i += 3) {
        const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        out[written++] = alphabet[b0 >> 2];
        out[written++] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[written++] = alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out[written++] = alphabet[b2 & 63];
    }
    // The missing low bits are zero and '=' fills the group: 77, 97 give "TWE=", and 77 alone
    // gives "TQ==".
    if (len - i == 2) {
        const unsigned b0 = data[i], b1 = data[i + 1];
        out[written++] = alphabet[b0 >> 2];
        out[written++] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[written++] = alphabet[(b1 & 15) << 2];
        out[written++] = '=';
    } else if (len - i == 1) {
        const unsigned b0 = data[i];
        out[written++] = alphabet[b0 >> 2];
        out[written++] = alphabet[(b0 & 3) << 4];
        out[written++] = '=';
        out[written++] = '=';
    }
    return written;
}

std::string encode(const unsigned char* data, size_t len)
{
    return encodeWith(data, len, BASE64_ENCODE_TABLE);
}

std::string encodeUrlSafe(const unsigned char* data, size_t len)
{
    return encodeWith(data, len, BASE64_ENCODE_URLSAFE_TABLE);
}

int decodeByte(char c)
{
    static const signed char BASE64_DECODE_TABLE[128] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 62, -1, -1, -1, 63, 52, 53, 54, 55,
        56, 57, 58, 59, 60, 61, -1, -1, -1, -1, -1, -1, -1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
        13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, -1, -1, -1, -1, -1, -1, 26, 27, 28, 29, 30, 31, 32,
        33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, -1, -1, -1, -1, -1,
    };
    // Plain char may be signed, so a byte above 127 could otherwise index before the table.
    const unsigned char index = static_cast<unsigned char>(c);
    return index < 128 ? BASE64_DECODE_TABLE[index] : -1;
}

size_t decodeBytes(const char* text, size_t len, std::string& out)
{
    size_t written = 0;
    for (size_t i = 0; i < len; i += 4) {
        // The last group may be short, since the padding is already gone: 2, 3 or 4 characters
        // yield 1, 2 or 3 bytes.
        const size_t group = len - i < 4 ? len - i : 4;
        const unsigned a = sixBits(text[i]);
        // A lone last character carries only six bits: its byte holds them with the low two bits zero.
        const unsigned b = group > 1 ? sixBits(text[i + 1]) : 0;
        out[written++] = static_cast<char>((a << 2) | (b >> 4));
        if (group > 2) {
            const unsigned c = sixBits(text[i + 2]);
            // The mask drops the high bits of b that the previous byte has already used.
            out[written++] = static_cast<char>(((b << 4) | (c >> 2)) & 0xFF);
            if (group > 3) {
                const unsigned d = sixBits(text[i + 3]);
                out[written++] = static_cast<char>(((c << 6) | d) & 0xFF);
            }
        }
    }
    return written;
}

std::string decode(const char* text, size_t len)
{
    if (!text) {
        return std::string();
    }
    size_t n = len;
    while (n > 0 && text[n - 1] == '=') {
        --n;
    }
    // Sized from the full length, padding included, so it is never too small for the stripped
    // text.
    std::string out(calcDecodedSize(len), '\0');
    out.resize(decodeBytes(text, n, out));
    // Zero bytes at the end are dropped even when they were encoded: "QQA=" stands for 65, 0 and
    // returns just "A".
    while (!out.empty() && out.back() == '\0') {
        out.pop_back();
    }
    return out;
}

} // namespace nubokit
