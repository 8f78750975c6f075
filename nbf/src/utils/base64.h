#ifndef NBF_UTILS_BASE64_H
#define NBF_UTILS_BASE64_H

#include <cstddef>
#include <string>

namespace nubokit {

// Base64 (RFC 4648) in the standard or the URL-safe alphabet, always padded with "=".
std::string encode(const unsigned char* data, size_t len);
std::string encodeUrlSafe(const unsigned char* data, size_t len);

// Lenient decoding of the standard alphabet that never fails: trailing "=" are dropped, any other
// character ("-" and "_" included) counts as 63, and zero bytes at the end of the result are removed,
// so binary data that ends in zero bytes comes back shorter.
std::string decode(const char* text, size_t len);

size_t calcEncodedSize(size_t n);
size_t calcDecodedSize(size_t n);

// Inner steps: `out` is already sized by calcEncodedSize / calcDecodedSize; they return the count written.
size_t encode(const unsigned char* data, size_t len, std::string& out, const char* alphabet);
size_t decodeBytes(const char* text, size_t len, std::string& out);
// The 6-bit value of a character of the standard alphabet, -1 for any other.
int decodeByte(char c);

} // namespace nubokit

#endif
