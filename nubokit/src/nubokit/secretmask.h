#ifndef NUBOKIT_SECRETMASK_H
#define NUBOKIT_SECRETMASK_H

// Secrets never reach a log, a dump or an error message in the clear. These helpers mask the members of a
// reply whose names say they hold one.

#include <string>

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

} // namespace nubokit

#endif
