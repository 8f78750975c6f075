/*
 * Refuses header and cookie texts holding a character that would end them early.
 */
#include "nubokit/api/sign/headervalue.h"

#include "exception/nuboexception.h"

namespace nubokit {

void checkHeaderValue(const std::string& name, const std::string& value)
{
    // The length 3 makes NUL part of the set, which would otherwise end after "\r\n".
    if (value.find_first_of("\r\n\0", 0, 3) != std::string::npos) {
        throw NuboException("the value of header " + name + " must not hold CR, LF or NUL");
    }
}

void checkCookieText(const std::string& what, const std::string& text)
{
    if (text.find_first_of(";\r\n") != std::string::npos) {
        throw NuboException(what + " must not hold ';', CR or LF");
    }
}

} // namespace nubokit
