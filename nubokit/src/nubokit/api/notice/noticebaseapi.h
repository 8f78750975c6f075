#ifndef NUBOKIT_API_NOTICE_NOTICEBASEAPI_H
#define NUBOKIT_API_NOTICE_NOTICEBASEAPI_H

#include <memory>
#include <string>

#include "nubokit/api/apisignrequest.h"

// The base of the notice API: notice tasks, on the configuration's notice server. Its requests carry no
// signature; the notice server knows the user by the session cookie. Holds no state.
class NoticeBaseApi : public ApiSignRequest {
public:
    NoticeBaseApi();
    ~NoticeBaseApi() override;

    // Read at each call.
    std::string getServer() override;

    // A builder for getServer() without a key pair.
    std::unique_ptr<SignReqBuilder> createBuilder(SignReqBuilder::Req req);
};

#endif
