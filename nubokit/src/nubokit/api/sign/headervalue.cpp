#include "nubokit/api/sign/headervalue.h"

#include "exception/nuboexception.h"

namespace nubokit {

void checkHeaderValue(const std::string& name, const std::string& value)
{
    static const std::string forbidden("\r\n\0", 3);
    if (value.find_first_of(forbidden) != std::string::npos) {
        throw NuboException("the value of header " + name + " must not hold CR, LF or NUL");
    }
}

} // namespace nubokit
