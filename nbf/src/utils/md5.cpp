/*
 * Keeps a running MD5 in an OpenSSL context owned by each object, with every constructor going
 * through the default one so that a context exists before bytes are fed or copied.
 */
#include "utils/md5.h"

#include "utils/digest_engine.h"

#include <cstring>
#include <stdexcept>

MD5::MD5() : m_context(nbf_digest::newContext(nbf_digest::md5Method()))
{
    std::memset(m_digest, 0, sizeof m_digest);
}

MD5::MD5(const unsigned char* data, size_t len) : MD5()
{
    update(data, len);
}

// Since the delegated constructor has finished, a throwing copy still runs the destructor, which
// frees the context.
MD5::MD5(const MD5& other) : MD5()
{
    *this = other;
}

MD5& MD5::operator=(const MD5& other)
{
    if (this != &other) {
        if (EVP_MD_CTX_copy_ex(m_context, other.m_context) != 1) {
            throw std::runtime_error("digest copy failed");
        }
        std::memcpy(m_digest, other.m_digest, sizeof m_digest);
    }
    return *this;
}

MD5::~MD5()
{
    EVP_MD_CTX_free(m_context);
}

void MD5::reset()
{
    nbf_digest::initContext(m_context, nbf_digest::md5Method());
}

void MD5::update(const unsigned char* data, size_t len)
{
    nbf_digest::update(m_context, data, len);
}

const unsigned char* MD5::digest()
{
    nbf_digest::peekDigest(m_context, m_digest);
    return m_digest;
}
