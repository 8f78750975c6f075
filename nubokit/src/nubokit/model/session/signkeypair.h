#ifndef NUBOKIT_MODEL_SESSION_SIGNKEYPAIR_H
#define NUBOKIT_MODEL_SESSION_SIGNKEYPAIR_H

#include <string>

class Request;
class RequestBody;

namespace nubokit {

// An access id and a secret key. Every signed request is finished by sign(); a pair whose access id or
// secret key is empty signs nothing (no "Authorization"), but still adds the other headers.
class SignKeyPair {
public:
    SignKeyPair() = default;
    SignKeyPair(const std::string& accessId, const std::string& secretKey);
    SignKeyPair(const SignKeyPair& other) = default;
    SignKeyPair& operator=(const SignKeyPair& other) = default;
    virtual ~SignKeyPair() = default;

    // Adds, after whatever the request carries: Content-Type, Content-MD5, Date, Authorization and the
    // client-identity headers of the application context. Any thread; reads the configuration each time.
    // Throws NuboException when a header cannot be added or a context value holds CR, LF or NUL.
    virtual void sign(Request& request, const RequestBody& body, const std::string& uri) const;

    const std::string& getAccessId() const { return accessId; }
    const std::string& getSecretKey() const { return secretKey; }

    // MD5 hex of the body's bytes, or of `uri` when the body has none.
    std::string getContentMd5(const RequestBody& body, const std::string& uri) const;
    // "ZORV-2:<access id>:<hash>", or empty for an empty pair.
    std::string getSignature(const std::string& contentType, const std::string& contentMd5,
                             const std::string& date) const;
    // SHA-1 hex of secret key + Content-MD5 + content type + date, with nothing between them.
    std::string getSignatureHash(const std::string& contentType, const std::string& contentMd5,
                                 const std::string& date) const;

    // For request dumps: whether a header value looks like a signature ("ZORV-" in any case at the start).
    static bool maybeZorvSigned(const std::string& value);
    // For request dumps: the value with everything but (part of) the access id replaced by `mask`.
    static std::string getConfuseSignature(const std::string& value, const char& mask, bool invalidAccess);

private:
    std::string accessId;
    std::string secretKey;
};

} // namespace nubokit

#endif
