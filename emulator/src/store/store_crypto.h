#pragma once
// The object stores' own cryptography, on OpenSSL: S3's signature MAC and the jv store's block cipher.

#include <string>

namespace emulator {

std::string hmacSha1(const std::string& key, const std::string& message);

// RC4 under the key that `keyHex` gives, two hex digits per byte, from OpenSSL's legacy provider. A new
// keystream for every call, as the jv store enciphers every block afresh. Throws std::runtime_error when the
// key is not hex or the provider cannot be loaded.
std::string rc4(const std::string& keyHex, const std::string& bytes);

} // namespace emulator
