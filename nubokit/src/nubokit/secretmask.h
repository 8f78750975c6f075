#ifndef NUBOKIT_SECRETMASK_H
#define NUBOKIT_SECRETMASK_H

// Secrets never reach a log, a dump or an error message in the clear. One list of secret names serves
// every place that writes text: the members of a parsed reply, JSON members in raw text, query values,
// cookies and the session id enciphered into a path.
//
// Every function may be called from any thread; none keeps state.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// What a masked value is replaced with.
extern const char* const SECRET_MASK;

// Whether a member or query name holds a secret ("password", "zorv_sid", "secretkey", "token", ...),
// compared without regard to letter case.
bool isSecretName(const std::string& name);

// The text of `value` as nubokit::toString writes it, with the value of every secret member, at any
// depth, replaced by SECRET_MASK.
std::string maskSecretMembers(const JsonQtValue& value);

// The secret names, lower case.
const std::vector<std::string>& secretNames();

// Whether a query parameter of that name carries a secret: every secret name, and "code", which carries
// the OAuth authorisation code. Without regard to letter case.
bool isSecretQueryName(const std::string& name);

// Whether a header of that name carries a secret in the clear: the session header "ZORV-Sid" and every
// secret name ("x-amz-security-token", ...), "-" and "_" counting as the same. Authorization and cookie
// headers carry more than one thing and are judged by their values.
bool isSecretHeaderName(const std::string& name);

// `text` with every character replaced by `mask`.
std::string maskAll(const std::string& text, char mask);

// For any text that may hold URLs (a URL, a request line, a header value, libcurl's text, a form body): the
// values of secret query parameters, the session id in "/api/session/<id>" (also after "redirect/"
// and "exchange/", where the exchange token stands) and in "/api/users/redirect/<id>", become `mask`, one
// per character. A query name follows '?', '&', '#' (a fragment's parameters), ';' (also the end of "&amp;"
// in XML text), "\u0026" (an '&' written into a JSON string) or the start of a line, and is compared after
// its %-escapes and '+' are decoded.
std::string maskSecretUrlParts(const std::string& text, char mask);

// For any text built from a reply or from outside (an exception's message, an echo line, an event field),
// whatever its form: the value of every secret JSON member becomes "***" (in broken or cut JSON too, in JSON
// held in strings at any level of escaping, the name compared after its escapes are decoded), so does the
// content of every secret XML element (the name compared without its namespace prefix, the start tag with
// any attributes, CDATA sections in the content masked with it); secret query values and session path
// segments are masked as maskSecretUrlParts does it, with '*'. A text without secrets comes back unchanged.
std::string maskSecretText(const std::string& text);

// How much of a reply's text a message, a log line or an event carries.
const size_t REPLY_EXCERPT_BYTES = 4096;

// The head of `text` that is kept: all of it up to REPLY_EXCERPT_BYTES, else that many bytes cut back to a
// whole UTF-8 character. Unmasked.
std::string replyHead(const std::string& text);
// What follows a head that is not the whole text: " ... (<n> bytes)" with the whole text's length; else "".
std::string replyLengthNote(const std::string& text);
// The same note for a text of `length` bytes, of which only the head is at hand.
std::string replyLengthNote(size_t length);
// replyHead and replyLengthNote together. Unmasked.
std::string replyExcerpt(const std::string& text);
// maskSecretText of the head that replyExcerpt keeps, followed by the same length note: what is built from a
// reply never costs more than a few KiB, however large the reply. A secret cut off by the end of the head is
// masked to its end, as in any cut text.
std::string maskedReplyExcerpt(const std::string& text);
// replyExcerpt of maskSecretMembers(value): the members are masked whole before the text is cut.
std::string maskedMembersExcerpt(const JsonQtValue& value);

// The value of every secret cookie ("zorv_sid" and the other secret names) in the value of a Cookie or
// Set-Cookie line becomes `mask`, one per character; the rest of the line stays.
std::string maskSecretCookies(const std::string& value, char mask);

// Removes every member named `key` (letter case ignored), with its colon, its value of any JSON type and
// one comma beside it (the one after, else the one before), from a JSON text in place, so that valid JSON
// stays valid; the rest of the text stays. String values may hold escaped
// quotes, names are compared after their escapes are decoded, and a member inside JSON that is itself
// escaped into a JSON string, at any level, is found too. A value cut off by the end of the text is removed
// up to the end; a string value that is itself the key of a member goes with that member.
void removeJsonMember(std::string* text, const std::string& key);
// removeJsonMember for every secret name.
void removeSecretMembers(std::string* text);

} // namespace nubokit

#endif
