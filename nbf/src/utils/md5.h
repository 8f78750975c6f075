#ifndef NBF_UTILS_MD5_H
#define NBF_UTILS_MD5_H

#include <cstddef>

struct evp_md_ctx_st;

// Incremental MD5 (RFC 1321). digest() does not end the computation: later update() calls continue the
// same message, and a later digest() covers everything fed since reset(). One object per thread.
class MD5 {
public:
    MD5();
    MD5(const unsigned char* data, size_t len);
    MD5(const MD5& other);
    MD5& operator=(const MD5& other);
    ~MD5();

    void reset();
    void update(const unsigned char* data, size_t len);
    // The 16 digest bytes, kept in this object until the next digest() or its destruction.
    const unsigned char* digest();
    int digestSize() const { return 16; }

private:
    evp_md_ctx_st* m_context;
    unsigned char m_digest[16];
};

#endif
