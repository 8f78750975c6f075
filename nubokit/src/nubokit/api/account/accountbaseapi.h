#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTBASEAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTBASEAPI_H

// The base of the account API families (login, query, outside accounts, OAuth, profile updates). Every
// request of theirs runs as an account task, goes to the configured account server and is signed with the
// application key pair rather than a user's session. An operation reads like this:
//
//   std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
//   builder->addPath("/api/users").addPathSegment("userId", userId);
//   execute(*builder, true, new ApiTaskResultFromJson<nubokit::VipInfo>(callback));
//
// A user's session travels in the ZORV_SID_NAME header, or enciphered into the path with addSessionSegment.
// The object holds no state: any thread may call any operation, also at the same time.

#include <memory>
#include <string>

#include "nubokit/api/apisignrequest.h"
#include "nubokit/api/sign/accountreqbuilder.h"

class AccountBaseApi : public ApiSignRequest {
public:
    // "ZORV-Sid": the request header that carries the signed-in user's session id.
    static const std::string ZORV_SID_NAME;

    AccountBaseApi();
    ~AccountBaseApi() override;

    // The account server of the SDK configuration, read afresh on every call; empty when the application's
    // account context gives none.
    std::string getServer() override;

    // A new builder for getServer() and the verb, owned by the caller. A change of the configured server or
    // key pair reaches the next builder; existing ones keep what they were made with.
    std::unique_ptr<AccountReqBuilder> create(SignReqBuilder::Req req);

    // The form in which a session id goes into a path and the sign-in password into a body: the text cipher
    // under the secret of the builder's own key pair, URL-safe Base64 and never empty. The same text and pair
    // always give the same cipher text.
    static std::string encipher(const SignReqBuilder& builder, const std::string& text);

protected:
    // "/" and the enciphered session id as one path segment.
    static SignReqBuilder& addSessionSegment(SignReqBuilder& builder, const std::string& sessionId);
};

#endif
