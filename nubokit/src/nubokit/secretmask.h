#ifndef NUBOKIT_SECRETMASK_H
#define NUBOKIT_SECRETMASK_H

// Secrets never reach a log, a dump, an error message or an event in the clear. One list of secret names serves
// every rule: the members of JSON texts, XML elements, query values, URL user information, header lines and
// "name: value" lines of text, cookies and the session id in a path. Each text that leaves the SDK passes every
// rule through its exit (secretexit.h), beside the secret values of its call (secretvalues.h).
//
// Every function may be called from any thread; none keeps state. Each is linear in its input.

#include <functional>
#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

class SecretValues;

// What a masked value is replaced with.
extern const char* const SECRET_MASK;

// Whether a member or query name holds a secret ("password", "zorv_sid", "secretkey", "token", ...),
// compared without regard to letter case.
bool isSecretName(const std::string& name);

// The secret names, lower case.
const std::vector<std::string>& secretNames();

// Whether a query parameter of that name carries a secret: every secret name, and "code", which carries
// the OAuth authorisation code. Without regard to letter case.
bool isSecretQueryName(const std::string& name);

// Whether a header of that name carries a secret in the clear: every secret name, "-" and "_" counting as the
// same (the session header "ZORV-Sid", "x-amz-security-token"), and every name that ends in one after a "-" or
// "_" ("X-Auth-Token", "x-oss-security-token", "Proxy-Authorization"). Cookie headers carry more than one thing
// and are judged by their values.
bool isSecretHeaderName(const std::string& name);

// `text` with every character replaced by `mask`.
std::string maskAll(const std::string& text, char mask);

// For any text that may hold URLs (a URL, a request line, a header value, libcurl's text, a form body): the
// user information of every URL, the values of secret query parameters, the session id in "/api/session/<id>"
// (also after "redirect/" and "exchange/", where the exchange token stands) and in "/api/users/redirect/<id>"
// become `mask`, one per character. A query name follows '?', '&', '#' (a fragment's parameters), ';' (also the
// end of "&amp;" in XML text), "\u0026" (an '&' written into a JSON string), one of those %-escaped at any level
// (the query of a URL that is itself a query value), or the start of a line, and is compared after its
// %-escapes and '+' are decoded. The slashes of a session path and of a URL's "://" may be written "\/" or
// %-escaped.
std::string maskSecretUrlParts(const std::string& text, char mask);

// For any text built from a reply or from outside (an exception's message or result, a log line, an event
// field), whatever its form: every value of `values` becomes "***"; the value of every secret JSON member becomes
// "***" (in broken or cut JSON too, in JSON held in strings at any level of escaping, the name compared after its
// escapes are decoded), so does the content of every secret XML element with its attributes (the name compared
// without its namespace prefix, "Token-0" as "Token"; child elements, CDATA sections and comments in the content
// masked with it), and the value of every "name: value" and "name = value" under a secret header name at the start
// of a line or after a blank, a quote or a tag's end, with its continuation lines and the secret cookies of
// cookie lines; URL forms are masked as maskSecretUrlParts does it, with '*'. A text without secrets comes back
// unchanged.
std::string maskSecretText(const std::string& text);
std::string maskSecretText(const std::string& text, const SecretValues& values);

// The dump's mask of a body or of any other text of a transfer: the secret members of JSON texts removed as
// removeSecretMembers does it, every other form of maskSecretText and every value of `values` `mask`, one per
// character. A text without secrets comes back unchanged.
std::string maskSecretDumpText(const std::string& text, char mask, const SecretValues& values);

// How much of a reply's text a message, a log line or an event carries.
const size_t REPLY_EXCERPT_BYTES = 4096;

// The head of `text` that is kept: all of it up to REPLY_EXCERPT_BYTES, else that many bytes cut back to a
// whole UTF-8 character. Unmasked.
std::string replyHead(const std::string& text);
// What follows a head that is not the whole text: " ... (<n> bytes)" with the whole text's length; else "".
std::string replyLengthNote(const std::string& text);
// The same note for a text of `length` bytes, of which only the head is at hand.
std::string replyLengthNote(size_t length);
// The `length` bytes of `text` from `begin` (a head about to be cut from it), with what stands in it of a secret
// that goes on past the cut masked, since neither part would show it: a value of `values`, the user information of
// a URL whose '@' lies past the cut. Each of its characters becomes `mask`, or all of them one SECRET_MASK when
// `mask` is 0. The rest of the head is left to the masks, which mask a form cut off by the end of a text to its end.
std::string secretSafeHead(const std::string& text, size_t begin, size_t length, const SecretValues& values, char mask);
// maskSecretText of the head that replyHead keeps, followed by replyLengthNote: what is built from a
// reply never costs more than a few KiB, however large the reply. A secret cut off by the end of the head is
// masked to its end, as in any cut text.
std::string maskedReplyExcerpt(const std::string& text);
// The excerpt of a parsed reply: the head that replyHead keeps of its text (nubokit::toString, objects and arrays as
// compact JSON), cut as secretSafeHead cuts it (with `values`) and passed through `mask`, followed by the length
// note, or by " ... (more than 4096 bytes)" when the text was not written to its end: a parsed reply of any size is
// written only a little past its head, never copied whole.
std::string jsonExcerpt(const JsonQtValue& value, const SecretValues& values,
                        const std::function<std::string(const std::string&)>& mask);
// jsonExcerpt masked by maskSecretText.
std::string maskedMembersExcerpt(const JsonQtValue& value);

// The value of every secret cookie ("zorv_sid" and the other secret names) in the value of a Cookie or
// Set-Cookie line, cookies apart by ';' or by ',' (Set-Cookie lines joined into one), becomes `mask`, one per
// character; the rest of the line stays.
std::string maskSecretCookies(const std::string& value, char mask);

// Removes every member of a secret name (letter case ignored), with its colon, its value of any JSON type and
// one comma beside it (the one after, else the one before), from a JSON text in place, so that valid JSON
// stays valid; the rest of the text stays. String values may hold escaped
// quotes, names are compared after their escapes are decoded, and a member inside JSON that is itself
// escaped into a JSON string, at any level, is found too. A value cut off by the end of the text is removed
// up to the end; a string value that is itself the key of a member goes with that member.
void removeSecretMembers(std::string* text);

} // namespace nubokit

#endif
