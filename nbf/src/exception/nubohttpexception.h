#ifndef NBF_EXCEPTION_NUBOHTTPEXCEPTION_H
#define NBF_EXCEPTION_NUBOHTTPEXCEPTION_H

#include "exception/nuboexception.h"

#include <curl/curl.h>

// A transport failure. The code is the HTTP status received (0 when none), the message libcurl's error text.
// Retryable while the network is up.
class NuboHttpException : public NuboException {
public:
    enum ErrType {
        SOCKET_TIMEOUT = 1, // read time-out (libcurl 28)
        CONNECT_TIMEOUT = 2,
        CONNECT_FAILURE = 3, // name or proxy resolution, connection refused (libcurl 5, 6, 7)
        SOCKET_FAILURE = 4,
        TRANSFER_FAILURE = 5, // partial file, receive error (libcurl 18, 56)
    };

    NuboHttpException(ErrType kind, CURLcode curlCode, int code, const std::string& message);

    ErrType getErrType() const noexcept { return m_kind; }
    int getCurlCode() const noexcept override;
    bool needRetry() const noexcept override;
    bool isSocketTimeoutException() const noexcept override;
    bool isConnectTimeoutException() const noexcept override;
    bool isSocketException() const noexcept override;
    bool isConnectException() const noexcept override;

private:
    ErrType m_kind;
    CURLcode m_curlCode;
};

#endif
