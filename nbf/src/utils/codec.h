#ifndef NBF_UTILS_CODEC_H
#define NBF_UTILS_CODEC_H

#include <cstddef>
#include <string>

namespace nubokit {

// The account server's text cipher: the bytes of `data` up to its first NUL, AES-256-ECB with PKCS5
// padding under the 32 ASCII bytes of md5(key) in hex, written in URL-safe Base64 with "=" padding.
// The server decrypts it, so every step is wire format. A null `data` gives the empty text.
std::string encrypt(const char* data, const std::string& key);
std::string encrypt(const std::string& data, const std::string& key);

// MD5 of every byte, in lower-case hex; the empty text for null or empty input.
std::string getMd5(const unsigned char* data, size_t len);
std::string getMd5(const std::string& data);

// Query escaping: every byte for which isT holds becomes "%" and two lower-case hex digits.
// urlEncode escapes every byte of the text, NUL included (as %00).
std::string urlEncode(const std::string& text);
// One RFC 3986 path segment: A-Z a-z 0-9 "-" "." "_" "~" stay, every other byte becomes "%" and two
// upper-case hex digits. An id or name from outside goes into a URL path only in this form.
std::string encodePathSegment(const std::string& text);
// A query value from outside: the bytes of encodePathSegment and "," stay (so that comma-joined lists
// keep their bytes), every other byte becomes "%XX" in upper-case hex.
std::string encodeQueryValue(const std::string& text);
// Appends the escaped form of the NUL-terminated `text` to `out`; false for a null `text`.
bool urlencode(const char* text, std::string& out);
// Bytes 0x00-0x1F and 0x7F-0xFF, space " # % & + . / < > ? [ \ ] ^ ` { | }.
bool isT(char c);

} // namespace nubokit

#endif
