#include "nubokit/api/account/accountbaseapi.h"

#include "nubokit/nuboconfig.h"
#include "nubokit/nubomodule.h"
#include "utils/codec.h"

const std::string AccountBaseApi::ZORV_SID_NAME = "ZORV-Sid";

AccountBaseApi::AccountBaseApi() : ApiSignRequest(nubokit::TASK_TYPE_ACCOUNT) {}

AccountBaseApi::~AccountBaseApi() = default;

std::string AccountBaseApi::getServer()
{
    return NuboModule::getNuboConfig()->getAccountServer();
}

std::unique_ptr<AccountReqBuilder> AccountBaseApi::create(SignReqBuilder::Req req)
{
    return std::unique_ptr<AccountReqBuilder>(new AccountReqBuilder(getServer(), req));
}

std::string AccountBaseApi::encipher(const SignReqBuilder& builder, const std::string& sessionId)
{
    return nubokit::encrypt(sessionId, builder.getKeyPair().getSecretKey());
}
