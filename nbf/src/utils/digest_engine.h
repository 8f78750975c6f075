#ifndef NBF_UTILS_DIGEST_ENGINE_H
#define NBF_UTILS_DIGEST_ENGINE_H

// Private to md5.cpp and sha1.cpp: the OpenSSL plumbing both classes share.

#include <openssl/evp.h>

namespace nbf_digest {

// Fetched once and kept for the whole run: an implicit fetch per object costs a provider lookup under a lock.
const EVP_MD* md5Method();
const EVP_MD* sha1Method();

// A fresh context set up for `method`; throws std::bad_alloc or std::runtime_error when OpenSSL refuses.
EVP_MD_CTX* newContext(const EVP_MD* method);
void initContext(EVP_MD_CTX* context, const EVP_MD* method);
void update(EVP_MD_CTX* context, const void* data, size_t len);
// The digest of everything fed so far, leaving `context` able to take more bytes.
void peekDigest(const EVP_MD_CTX* context, unsigned char* out);

} // namespace nbf_digest

#endif
