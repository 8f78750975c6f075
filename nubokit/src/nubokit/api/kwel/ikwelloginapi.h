#ifndef NUBOKIT_API_KWEL_IKWELLOGINAPI_H
#define NUBOKIT_API_KWEL_IKWELLOGINAPI_H

// Session operations of the document service: the QR-code login step, signing the session out, a session
// id through single sign-on, and a redirect address bound to the session. The Kwel facade owns the object
// behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/qrlogininfo.h"

namespace nubokit {

class Session;

class IKwelLoginApi {
public:
    virtual ~IKwelLoginApi() = default;

    // The text is not sent: the service's QR login step takes nothing but the signed session. A reply
    // without "action" reaches onFailed(200, "", reply text).
    virtual void loginByQrcode(const Session& session, const std::string& text,
                               std::weak_ptr<INuboCallback<QrLoginInfo>> callback) = 0;
    virtual void logout(const Session& session, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The reply's "zorv_sid" as text; "" when the reply has none.
    virtual void getZorvSid(const Session& session, std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // The address that leads to `callbackUrl` signed in as the session (its "url"; "" when the reply has
    // none). The session id goes into the path; a session without one sends nothing and reaches
    // onFailed(0, "InvalidArgument", message). An empty callback address is left out.
    virtual void redirect(const Session& session, const std::string& callbackUrl,
                          std::weak_ptr<INuboCallback<std::string>> callback) = 0;
};

} // namespace nubokit

#endif
