/*
 * Reads and writes a user's notice settings. Both operations start from one shared builder that
 * already holds path, application id, group and session cookie, add their own query parameters,
 * and pass it to execute with a result object made from the callback.
 */
#include "nubokit/api/notice/nubonoticeapi.h"

#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/notice/noticeconfig.h"
#include "utils/codec.h"

NuboNoticeApi::NuboNoticeApi() = default;

NuboNoticeApi::~NuboNoticeApi() = default;

std::unique_ptr<SignReqBuilder> NuboNoticeApi::settingBuilder(SignReqBuilder::Req req, const std::string& sid,
                                                              long long appId, const std::string& group)
{
    std::unique_ptr<SignReqBuilder> builder = createBuilder(req);
    builder->addPath("/p/setting");
    builder->addParameter("app_id", appId);
    builder->addParameter("group", group);
    builder->addCookies("zorv_sid", sid);
    return builder;
}

void NuboNoticeApi::getSetting(const std::string& sid, long long appId, std::string group, const char* key,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::NoticeConfig>> callback)
{
    std::unique_ptr<SignReqBuilder> builder = settingBuilder(SignReqBuilder::GET, sid, appId, group);
    if (key) {
        // Encoded like every query value from outside; an empty key is still sent, as "key=".
        const std::string encodedKey = nubokit::urlEncode(key);
        // The const char* overload sends the text unchanged. The std::string overload would encode
        // a second time, turning "%25" into "%2525", and would drop an empty key.
        builder->addParameter("key", encodedKey.c_str());
    }
    execute(*builder, new ApiTaskResultFromJson<nubokit::NoticeConfig>(callback));
}

void NuboNoticeApi::putSetting(const std::string& sid, long long appId, std::string group, std::string key,
                               std::string value, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<SignReqBuilder> builder = settingBuilder(SignReqBuilder::PUT, sid, appId, group);
    // The setting travels in the query even for PUT. An empty key is left out here, whereas
    // getSetting sends it.
    builder->addParameter("key", key);
    builder->addParameter("value", value);
    execute(*builder, new ApiTaskResultVoid(callback));
}
