/*
 * Turns account server replies into plain value structs, using two kinds of reader. The opt
 * readers leave an empty text for what is absent, while the get readers fail, so a struct with
 * required keys is either complete or not returned.
 */
#include "nubokit/model/account/bindinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

AccountBindStatus AccountBindStatus::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue email = reply.value("email");
    const JsonQtValue phone = reply.value("phone");
    const JsonQtValue qq = reply.value("qq");
    const JsonQtValue sina = reply.value("sina");
    const JsonQtValue wechat = reply.value("wechat");
    const JsonQtValue xiaomi = reply.value("xiaomi");

    AccountBindStatus info;
    info.email = optString(email, "value");
    info.phone = optString(phone, "value");
    info.qq = optString(qq, "nickname");
    info.sina = optString(sina, "nickname");
    info.wechat = optString(wechat, "nickname");
    info.xiaomi = optString(xiaomi, "nickname");
    // A missing status reads as an empty text and so counts as not confirmed.
    info.email_checked = optString(email, "status") == "checked";
    return info;
}

GetByPhoneEmail GetByPhoneEmail::fromJsonObject(const JsonQtValue& reply)
{
    GetByPhoneEmail info;
    info.userid = getString(reply, "userid");
    info.result = getString(reply, "result");
    return info;
}

S3AuthInfo::S3AuthInfo(const std::string& accesskey, const std::string& secretkey, const std::string& sessiontoken,
                       const std::string& bucket, long long expires, const std::string& key)
    : accesskey(accesskey), secretkey(secretkey), sessiontoken(sessiontoken), bucket(bucket), expires(expires), key(key)
{}

S3AuthInfo S3AuthInfo::fromJsonObject(const JsonQtValue& reply)
{
    // Chooses one source for all six keys: once "uptoken" is used, a key found only at the top
    // level is not picked up.
    const JsonQtValue source = memberOrSelf(reply, "uptoken");
    // The values are read before construction because the struct has no default constructor.
    std::string accesskey = getString(source, "accesskey");
    std::string secretkey = getString(source, "secretkey");
    std::string sessiontoken = getString(source, "sessiontoken");
    std::string bucket = getString(source, "bucket");
    const long long expires = getInt64(source, "expires");
    std::string key = getString(source, "key");
    return S3AuthInfo(accesskey, secretkey, sessiontoken, bucket, expires, key);
}

} // namespace nubokit

void PhoneEmail::fromJsonObject(const JsonQtValue& reply, std::map<std::string, std::string>& out)
{
    for (const char* member : {"phone", "email"}) {
        // A reply holding only "phone" adds one entry and skips "email" without failing; the test
        // is for presence, so null does not count as absent.
        if (reply.hasKey(member)) {
            out.emplace(member, nubokit::getString(reply.value(member), "value"));
        }
    }
}

AvatarQiNiuToken::AvatarQiNiuToken(const std::string& token) : token(token)
{}

AvatarQiNiuToken AvatarQiNiuToken::fromJsonObject(const JsonQtValue& reply)
{
    // Reads straight through the nested member, so a token at the top level is ignored.
    return AvatarQiNiuToken(nubokit::optString(reply.value("uptoken"), "token"));
}
