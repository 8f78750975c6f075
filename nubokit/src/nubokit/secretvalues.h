#ifndef NUBOKIT_SECRETVALUES_H
#define NUBOKIT_SECRETVALUES_H

// The secret values that a call holds, masked wherever they stand in its texts whatever stands around them: the
// session id it carries, the password and codes it was given, the tokens, secret keys and signatures it sends or
// signs with (never the access id, which stays readable), and the credentials of the proxies its transfers may
// use. The name rules of secretmask.h find a secret by what stands before it; these find an echo of it in free
// text ("session <id> is not valid on this node").
//
// A request carries the values of its call (Request::addSecretValue) to its dump; while a call runs, a
// CallSecretScope holds them for the thread that runs it, so that the exceptions built from its replies, its log
// lines and its usage events are masked by them too (secretexit.h).

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nubokit {

// A value shorter than this is not looked for: it would mask ordinary words. The name rules still apply to it.
const size_t MIN_SECRET_VALUE_BYTES = 6;

// Parts of a text, each from its first byte up to the byte after it; in order and apart.
using SecretSpans = std::vector<std::pair<size_t, size_t>>;

// A set of secret values, ready to be found in texts. Copies share what they found ready; any thread may use one.
class SecretValues {
public:
    SecretValues();
    explicit SecretValues(const std::vector<std::string>& values);
    ~SecretValues();
    SecretValues(const SecretValues&);
    SecretValues& operator=(const SecretValues&);

    bool empty() const;
    // How far past the end of a head a value found in the text may reach: the longest value at the longest of its
    // spellings.
    size_t reach() const;

    // Where the values stand in `text`: as they are, %-escaped (either case of hex digits, '+' for a space) and
    // escaped into a JSON string at any level ("\/", "\u0041", "\\\""), all found in one pass over the text.
    SecretSpans find(const std::string& text) const;

    struct Matcher;

private:
    std::shared_ptr<const Matcher> m_matcher;
};

// The secret parts of an Authorization value or of a store's token, never its access id: after a scheme word
// ("SX3 ", "AWS ", "UpToken "), each part after the first ':' ("<access id>:<signature>[:<policy>]"), or the
// whole credential when it has no ':'.
std::vector<std::string> credentialSecrets(const std::string& authorization);

// The user names and passwords of the proxies that transfers may use, read now: those of the transport's external
// proxy, and the user information in the proxy variables of the environment that libcurl reads (http_proxy,
// https_proxy and all_proxy, in either case), with or without a scheme; each as written and %-decoded, and the
// user information whole.
std::vector<std::string> proxyCredentials();

// Holds the values of the call that runs on this thread while it lives, on top of those of any call it runs in:
// the values of an inner call (a request of a file transfer) stay with the outer call until that ends.
class CallSecretScope {
public:
    explicit CallSecretScope(const std::vector<std::string>& values);
    ~CallSecretScope();
    CallSecretScope(const CallSecretScope&) = delete;
    CallSecretScope& operator=(const CallSecretScope&) = delete;
};

// The values of the calls on this thread and the proxies' credentials: what each exit masks by value. Read the
// proxy settings afresh; reuses what it made ready while neither changed.
SecretValues callSecretValues();
// The same with `more` values beside them (those of one request).
SecretValues callSecretValues(const std::vector<std::string>& more);

} // namespace nubokit

#endif
