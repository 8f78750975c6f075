#include "nubokit/api/account/accountbaseapi.h"

#include "nubokit/nuboconfig.h"
#include "nubokit/nuboconstants.h"
#include "utils/codec.h"

const std::string AccountBaseApi::ZORV_SID_NAME = nubokit::API_KEY_ZORV_SID_HEADER;

AccountBaseApi::AccountBaseApi() : ApiSignRequest(nubokit::TASK_TYPE_ACCOUNT)
{}

AccountBaseApi::~AccountBaseApi() = default;

std::string AccountBaseApi::getServer()
{
    return NuboConfig::instance()->getAccountServer();
}

std::unique_ptr<AccountReqBuilder> AccountBaseApi::create(SignReqBuilder::Req req)
{
    return std::unique_ptr<AccountReqBuilder>(new AccountReqBuilder(getServer(), req));
}

std::string AccountBaseApi::encipher(const SignReqBuilder& builder, const std::string& text)
{
    return nubokit::encrypt(text, builder.getKeyPair().getSecretKey());
}

SignReqBuilder& AccountBaseApi::addSessionSegment(SignReqBuilder& builder, const std::string& sessionId)
{
    // The cipher text is URL-safe Base64 and never empty, so it is one segment as it stands; it goes unchanged,
    // "=" padding included, as the account server reads it.
    const std::string enciphered = encipher(builder, sessionId);
    return builder.addSecretValue(sessionId).addSecretValue(enciphered).addPath("/" + enciphered);
}
