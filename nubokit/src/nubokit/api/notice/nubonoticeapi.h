#ifndef NUBOKIT_API_NOTICE_NUBONOTICEAPI_H
#define NUBOKIT_API_NOTICE_NUBONOTICEAPI_H

#include "nubokit/api/notice/inubonoticeapi.h"
#include "nubokit/api/notice/noticebaseapi.h"

// Owned by the notice facade; holds no state.
class NuboNoticeApi : public NoticeBaseApi, public nubokit::INuboNoticeApi {
public:
    NuboNoticeApi();
    ~NuboNoticeApi() override;

    void getSetting(const std::string& sid, long long appId, std::string group, const char* key,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::NoticeConfig>> callback) override;
    void putSetting(const std::string& sid, long long appId, std::string group, std::string key, std::string value,
                    std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;

private:
    // "/p/setting" with the application id, the group and the session cookie.
    std::unique_ptr<SignReqBuilder> settingBuilder(SignReqBuilder::Req req, const std::string& sid, long long appId,
                                                   const std::string& group);
};

#endif
