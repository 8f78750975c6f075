/*
 * Wraps an OpenSSL digest context in a copyable SHA-1 object and, separately, computes HMAC-SHA1
 * in one call. Each object owns its context until destruction; update extends the message, and
 * digest writes into the member array that its returned pointer refers to. hmacSha1 shares no
 * state with these objects.
 */
#include "utils/sha1.h"

#include "utils/digest_engine.h"

#include <openssl/hmac.h>

#include <cstring>
#include <stdexcept>

SHA1::SHA1() : m_context(nbf_digest::newContext(nbf_digest::sha1Method()))
{
    std::memset(m_digest, 0, sizeof m_digest);
}

SHA1::SHA1(const SHA1& other) : SHA1()
{
    *this = other;
}

SHA1& SHA1::operator=(const SHA1& other)
{
    if (this != &other) {
        if (EVP_MD_CTX_copy_ex(m_context, other.m_context) != 1) {
            // Thrown before m_digest is touched, so the last digest bytes of this object survive a
            // failed copy.
            throw std::runtime_error("digest copy failed");
        }
        std::memcpy(m_digest, other.m_digest, sizeof m_digest);
    }
    return *this;
}

SHA1::~SHA1()
{
    EVP_MD_CTX_free(m_context);
}

void SHA1::reset()
{
    nbf_digest::initContext(m_context, nbf_digest::sha1Method());
}

void SHA1::update(const unsigned char* data, size_t len)
{
    nbf_digest::update(m_context, data, len);
}

const unsigned char* SHA1::digest()
{
    nbf_digest::peekDigest(m_context, m_digest);
    return m_digest;
}

namespace nubokit {

std::string hmacSha1(const std::string& key, const std::string& message)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(nbf_digest::sha1Method(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length)) {
        throw std::runtime_error("HMAC-SHA1 failed");
    }
    // The explicit length matters because a MAC may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mac), length);
}

} // namespace nubokit
