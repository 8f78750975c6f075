/*
 * Puts text and bytes into the forms that travel in requests: AES cipher text in Base64, MD5 in
 * hex, and percent-escaped URL parts. Escaping comes in two families: urlencode and urlEncode test
 * each byte with isT through appendEscaped and write lower-case hex, while encodePathSegment and
 * encodeQueryValue share percentEncode, which keeps a fixed set and writes upper-case hex. Nothing
 * is remembered between calls.
 */
#include "utils/codec.h"

#include "utils/aes.h"
#include "utils/base64.h"
#include "utils/md5.h"
#include "utils/stringutil.h"

#include <cstring>
#include <vector>

namespace nubokit {

namespace {

// The UTF-8 bytes C3 A9 come out as "%c3%a9" here but as "%C3%A9" from percentEncode, so the two
// forms differ wherever the text is compared byte by byte.
void appendEscaped(char c, std::string& out)
{
    static const char hex[] = "0123456789abcdef";
    if (isT(c)) {
        // A plain char may be signed; without the cast a byte such as 0xC3 would shift to a
        // negative index into hex.
        const unsigned char byte = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0F]);
    } else {
        out.push_back(c);
    }
}

// RFC 3986 "unreserved", plus the bytes of `alsoKept`.
std::string percentEncode(const std::string& text, const char* alsoKept)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~';
        // strchr also matches the terminating NUL of alsoKept, so a zero byte is ruled out first
        // and becomes %00.
        if (unreserved || (byte != 0 && std::strchr(alsoKept, c) != nullptr)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

} // namespace

std::string encrypt(const char* data, const std::string& key)
{
    if (!data) {
        return std::string();
    }
    // The hex characters themselves are the key bytes; the local copy gives the cipher call a
    // writable buffer.
    std::string aesKey = md5(key);
    const unsigned int length = static_cast<unsigned int>(std::strlen(data));
    std::vector<unsigned char> cipherText(get_aes_encrypt_result_len(length));
    if (!aes256_ecb_pkcs5padding_encrypt(reinterpret_cast<unsigned char*>(&aesKey[0]), const_cast<char*>(data),
                                         cipherText.data(), length)) {
        return std::string();
    }
    return encodeUrlSafe(cipherText.data(), cipherText.size());
}

std::string encrypt(const std::string& data, const std::string& key)
{
    return encrypt(data.c_str(), key);
}

std::string getMd5(const unsigned char* data, size_t len)
{
    if (!data || len == 0) {
        return std::string();
    }
    MD5 digest(data, len);
    return toHexString(digest.digest(), 16);
}

std::string getMd5(const std::string& data)
{
    return getMd5(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

bool isT(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
        return true;
    }
    return std::strchr("\"#%&+./<>?[\\]^`{|}", c) != nullptr;
}

bool urlencode(const char* text, std::string& out)
{
    if (!text) {
        return false;
    }
    for (const char* c = text; *c; ++c) {
        appendEscaped(*c, out);
    }
    return true;
}

std::string urlEncode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        appendEscaped(c, out);
    }
    return out;
}

std::string encodePathSegment(const std::string& text)
{
    // With nothing extra kept, "a/b" becomes "a%2Fb" and stays one segment.
    return percentEncode(text, "");
}

std::string encodeQueryValue(const std::string& text)
{
    return percentEncode(text, ",");
}

} // namespace nubokit
