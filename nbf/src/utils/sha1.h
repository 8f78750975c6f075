#ifndef NBF_UTILS_SHA1_H
#define NBF_UTILS_SHA1_H

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

// Incremental SHA-1 (FIPS 180). Callers make one object per message and ask for the digest after the
// last update(); asking again later, or feeding more bytes after it, continues the same message. A copy
// carries the message so far on independently. One object per thread.
class SHA1 {
public:
    SHA1();
    ~SHA1();
    SHA1(const SHA1& other);
    SHA1& operator=(const SHA1& other);

    // Starts a new message.
    void reset();
    void update(const unsigned char* data, size_t len);
    // The standard 20-byte digest, kept in this object until the next digest() or its destruction.
    const unsigned char* digest();
    int digestSize() const { return 20; }

private:
    evp_md_ctx_st* m_context;
    unsigned char m_digest[20];
};

namespace nubokit {

// The 20-byte HMAC-SHA1 (RFC 2104) of `message` under `key`.
std::string hmacSha1(const std::string& key, const std::string& message);

} // namespace nubokit

#endif
