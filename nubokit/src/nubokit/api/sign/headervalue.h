#ifndef NUBOKIT_API_SIGN_HEADERVALUE_H
#define NUBOKIT_API_SIGN_HEADERVALUE_H

#include <string>

namespace nubokit {

// A header value ends at CR, LF or NUL on the wire, so such a value could smuggle in further header lines:
// throws NuboException naming the header (never the value, which may be a secret).
void checkHeaderValue(const std::string& name, const std::string& value);

// A cookie travels inside one "name=value;" list: a ";" or a line break in its name or value would end it
// early and add a cookie of the text's own. Throws NuboException naming `what` ("cookie value", ...).
void checkCookieText(const std::string& what, const std::string& text);

} // namespace nubokit

#endif
