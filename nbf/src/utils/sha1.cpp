#include "utils/sha1.h"

#include "utils/digest_engine.h"

#include <cstring>

SHA1::SHA1() : m_context(nbf_digest::newContext(nbf_digest::sha1Method()))
{
    std::memset(m_digest, 0, sizeof m_digest);
}

SHA1::~SHA1()
{
    EVP_MD_CTX_free(m_context);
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
