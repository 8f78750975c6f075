/*
 * Turns the login calls into requests for the service. Each method gets a fresh builder for the
 * session it is given, sets a path on it, and passes it with the caller's callback to a base-class
 * send helper picked by the shape of the answer: a record, nothing, or one text field.
 */
#include "nubokit/api/kwel/kwelloginapi.h"

#include "nubokit/model/session/session.h"

namespace nk = nubokit;

KwelLoginApi::KwelLoginApi() = default;

KwelLoginApi::~KwelLoginApi() = default;

void KwelLoginApi::loginByQrcode(const nk::Session& session, const std::string& /*text*/,
                                 std::weak_ptr<nk::INuboCallback<nk::QrLoginInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/auth/qrcode_login");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelLoginApi::logout(const nk::Session& session, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::DELETE);
    builder->addPath("/api/users/logout");
    sendVoid(*builder, Targets::Default, callback);
}

void KwelLoginApi::getZorvSid(const nk::Session& session, std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/users/auth/sso");
    // The last argument names the answer field to deliver, which is why the callback takes a plain
    // string here and not a record.
    sendText(*builder, Targets::Default, callback, "zorv_sid");
}

void KwelLoginApi::redirect(const nk::Session& session, const std::string& callbackUrl,
                            std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    // The peer takes the session id in the clear here; the task log and dumps mask this segment.
    auto builder =
        itemRequest(session, SignReqBuilder::POST, "/api/users/redirect", "session id", session.getZorvSid());
    // The callback URL travels in the body, apart from the session id in the path.
    builder->addBody("cb", callbackUrl);
    sendText(*builder, Targets::Default, callback, "url");
}
