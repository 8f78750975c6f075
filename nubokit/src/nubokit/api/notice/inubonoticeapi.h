#ifndef NUBOKIT_API_NOTICE_INUBONOTICEAPI_H
#define NUBOKIT_API_NOTICE_INUBONOTICEAPI_H

// A user's notice settings on the notice server, addressed by application id, group and key; the user is
// named by the session id. Every operation returns at once and answers through the callback (see
// "nubokit/inubocallback.h" for its thread); any thread may call, also several at once. A session id
// holding ";", CR or LF is thrown back as NuboException and nothing is sent.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

struct NoticeConfig;

class INuboNoticeApi {
public:
    virtual ~INuboNoticeApi() = default;

    // The settings of `group`, or only `key`'s when it is not null.
    virtual void getSetting(const std::string& sid, long long appId, std::string group, const char* key,
                            std::weak_ptr<INuboCallback<NoticeConfig>> callback) = 0;
    // An empty `value` sends none.
    virtual void putSetting(const std::string& sid, long long appId, std::string group, std::string key,
                            std::string value, std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
