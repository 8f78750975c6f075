#pragma once
// The checks a Kwel server makes on a signed request. A request is signed over
//   secret key + Content-MD5 + Content-Type + Date
// (SHA-1, lower-case hex, nothing between the parts), where Content-MD5 is the MD5 hex of the body, or of the
// raw request target when there is no body. The service's requests carry "ZORV-2:<access id>:<hash>"; the
// HTTP-DNS query carries "<access id>:<hash>".

#include "http/http_message.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace emulator {

struct KeyPair {
    std::string accessId;
    std::string secretKey;
};

enum class SignerKind { App, Session, Vas, HttpDns };

// Who signed a request that passed the check.
struct Signer {
    SignerKind kind = SignerKind::App;
    KeyPair keyPair;
    std::string sessionId; // for SignerKind::Session: the session that owns the key pair
};

struct SignatureVerdict {
    std::optional<Signer> signer; // set when the check passed
    std::string failure;          // why it did not
};

// How far a request's Date may be from the emulator's clock, either way.
constexpr std::time_t signatureDateWindowSeconds = 15 * 60;

using SignerLookup = std::function<std::optional<Signer>(const std::string& accessId)>;

SignatureVerdict checkServiceSignature(const HttpRequest& request, const SignerLookup& lookup, std::time_t now);
SignatureVerdict checkHttpDnsSignature(const HttpRequest& request, const KeyPair& keyPair, std::time_t now);

std::string signatureHash(const std::string& secretKey, const std::string& contentMd5, const std::string& contentType,
                          const std::string& date);

// "Mon, 02 Jan 2006 15:04:05 GMT"; nullopt when the text has another form.
std::optional<std::time_t> parseHttpDate(const std::string& text);

} // namespace emulator
