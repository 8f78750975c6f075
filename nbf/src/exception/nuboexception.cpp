/*
 * Supplies the neutral answers of the base exception: no retry, curl code -1 and no transport
 * kind, so that a catcher can put every question through a NuboException reference. Subclasses
 * override just the questions they can answer; the JSON one differs from the base in type alone.
 */
#include "exception/nuboexception.h"

#include "ndt/network.h"

NuboException::NuboException(const std::string& message) : NuboException(message, 0)
{}

NuboException::NuboException(const std::string& message, int code) : m_code(code), m_message(message)
{}

NuboException::~NuboException() = default;

// The pointer leads into this object, so the text has to be copied if it is needed after the
// exception is gone.
const char* NuboException::what() const noexcept
{
    return m_message.c_str();
}
int NuboException::getCode() const noexcept
{
    return m_code;
}
int NuboException::getCurlCode() const noexcept
{
    return -1;
}
bool NuboException::needRetry() const noexcept
{
    return false;
}
const char* NuboException::getResult() const noexcept
{
    return "";
}
bool NuboException::isSocketTimeoutException() const noexcept
{
    return false;
}
bool NuboException::isConnectTimeoutException() const noexcept
{
    return false;
}
bool NuboException::isSocketException() const noexcept
{
    return false;
}
bool NuboException::isConnectException() const noexcept
{
    return false;
}

NuboJsonException::NuboJsonException(const std::string& message) : NuboException(message)
{}

NuboJsonException::NuboJsonException(const std::string& message, int code) : NuboException(message, code)
{}

NuboResultException::NuboResultException(const std::string& result, const std::string& message, int code)
    : NuboException(message, code), m_result(result)
{}

const char* NuboResultException::getResult() const noexcept
{
    return m_result.c_str();
}

NuboXmlException::NuboXmlException(const std::string& result, const std::string& message, int code)
    : NuboResultException(result, message, code)
{}

// A reply with the code text "AccessDenied" gives false even while connected, since the server has
// already decided.
bool NuboXmlException::needRetry() const noexcept
{
    return Network::isNetworkConnected() && *getResult() == '\0';
}

NuboHtmlException::NuboHtmlException(const std::string& message, int code)
    : NuboResultException(std::string(), message, code)
{}

// The constructor stores an empty result, so here the network state alone decides.
bool NuboHtmlException::needRetry() const noexcept
{
    return Network::isNetworkConnected() && *getResult() == '\0';
}
