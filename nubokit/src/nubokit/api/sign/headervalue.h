#ifndef NUBOKIT_API_SIGN_HEADERVALUE_H
#define NUBOKIT_API_SIGN_HEADERVALUE_H

#include <string>

namespace nubokit {

// A header value ends at CR, LF or NUL on the wire, so such a value could smuggle in further header lines:
// throws NuboException naming the header (never the value, which may be a secret).
void checkHeaderValue(const std::string& name, const std::string& value);

} // namespace nubokit

#endif
