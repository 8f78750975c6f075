/*
 * Wraps the OpenSSL digest calls so that failures surface as exceptions instead of return codes. A
 * caller takes a method, makes a context with newContext, feeds it through update and reads the
 * result with peekDigest as often as it likes.
 */
#include "utils/digest_engine.h"

#include <memory>
#include <new>
#include <stdexcept>

namespace nbf_digest {

namespace {

const EVP_MD* fetch(const char* name)
{
    const EVP_MD* method = EVP_MD_fetch(nullptr, name, nullptr);
    if (!method) {
        throw std::runtime_error(std::string("digest not available: ") + name);
    }
    return method;
}

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

const EVP_MD* md5Method()
{
    // Initialised once even with several threads; if fetch throws, the next call tries again.
    static const EVP_MD* const method = fetch("MD5");
    return method;
}

const EVP_MD* sha1Method()
{
    static const EVP_MD* const method = fetch("SHA1");
    return method;
}

EVP_MD_CTX* newContext(const EVP_MD* method)
{
    // Frees the context if initContext throws. After release() the caller owns it and must free it
    // with EVP_MD_CTX_free.
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context) {
        throw std::bad_alloc();
    }
    initContext(context.get(), method);
    return context.release();
}

void initContext(EVP_MD_CTX* context, const EVP_MD* method)
{
    if (EVP_DigestInit_ex(context, method, nullptr) != 1) {
        throw std::runtime_error("digest initialisation failed");
    }
}

void update(EVP_MD_CTX* context, const void* data, size_t len)
{
    if (len == 0) {
        return;
    }
    if (EVP_DigestUpdate(context, data, len) != 1) {
        throw std::runtime_error("digest update failed");
    }
}

void peekDigest(const EVP_MD_CTX* context, unsigned char* out)
{
    // Finalising ends a context, so a copy is finalised. `out` needs room for the whole digest: 16
    // bytes for MD5, 20 for SHA-1.
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> copy(EVP_MD_CTX_new());
    if (!copy) {
        throw std::bad_alloc();
    }
    if (EVP_MD_CTX_copy_ex(copy.get(), context) != 1 || EVP_DigestFinal_ex(copy.get(), out, nullptr) != 1) {
        throw std::runtime_error("digest finalisation failed");
    }
}

} // namespace nbf_digest
