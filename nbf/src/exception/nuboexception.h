#ifndef NBF_EXCEPTION_NUBOEXCEPTION_H
#define NBF_EXCEPTION_NUBOEXCEPTION_H

// The exception family of the SDK and the transport. The task layer catches NuboException and reports
// getCode(), getResult() and what() to the caller; needRetry() decides whether another attempt is made.
// The transport's NuboHttpException is in exception/nubohttpexception.h.

#include <exception>
#include <string>

class NuboException : public std::exception {
public:
    explicit NuboException(const std::string& message);
    NuboException(const std::string& message, int code);
    ~NuboException() override;

    const char* what() const noexcept override;
    virtual int getCode() const noexcept;
    // -1 unless a transfer failed.
    virtual int getCurlCode() const noexcept;
    virtual bool needRetry() const noexcept;
    // The server's result text; never null.
    virtual const char* getResult() const noexcept;
    virtual bool isSocketTimeoutException() const noexcept;
    virtual bool isConnectTimeoutException() const noexcept;
    virtual bool isSocketException() const noexcept;
    virtual bool isConnectException() const noexcept;

private:
    int m_code;
    std::string m_message;
};

// A reply that is not JSON, or a record that cannot be read from it.
class NuboJsonException : public NuboException {
public:
    explicit NuboJsonException(const std::string& message);
    NuboJsonException(const std::string& message, int code);
};

// An error reply of the server; the result is its error identifier.
class NuboResultException : public NuboException {
public:
    NuboResultException(const std::string& result, const std::string& message, int code);

    const char* getResult() const noexcept override;

private:
    std::string m_result;
};

// An XML error document: the result is its error code text (may be empty), the message the reply body.
// Retryable while the network is up and it carried no code.
class NuboXmlException : public NuboResultException {
public:
    NuboXmlException(const std::string& result, const std::string& message, int code);

    bool needRetry() const noexcept override;
};

// An HTML page where JSON was expected: no result, the message is the reply body. Retryable while the
// network is up.
class NuboHtmlException : public NuboResultException {
public:
    NuboHtmlException(const std::string& message, int code);

    bool needRetry() const noexcept override;
};

#endif
