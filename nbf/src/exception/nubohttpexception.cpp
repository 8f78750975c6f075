/*
 * Keeps a failed transfer's kind and libcurl code beside the base's status and text; the four
 * predicates compare the one stored kind, so at most one is true, and none for TRANSFER_FAILURE.
 */
#include "exception/nubohttpexception.h"

#include "ndt/network.h"

NuboHttpException::NuboHttpException(ErrType kind, CURLcode curlCode, int code, const std::string& message)
    : NuboException(message, code), m_kind(kind), m_curlCode(curlCode)
{}

int NuboHttpException::getCurlCode() const noexcept
{
    return static_cast<int>(m_curlCode);
}
// The network is asked at each call, not when the exception was built.
bool NuboHttpException::needRetry() const noexcept
{
    return Network::isNetworkConnected();
}
bool NuboHttpException::isSocketTimeoutException() const noexcept
{
    return m_kind == SOCKET_TIMEOUT;
}
bool NuboHttpException::isConnectTimeoutException() const noexcept
{
    return m_kind == CONNECT_TIMEOUT;
}
bool NuboHttpException::isSocketException() const noexcept
{
    return m_kind == SOCKET_FAILURE;
}
bool NuboHttpException::isConnectException() const noexcept
{
    return m_kind == CONNECT_FAILURE;
}
