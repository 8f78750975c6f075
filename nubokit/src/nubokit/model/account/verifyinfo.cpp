/*
 * Turns already parsed JSON replies into plain structs. A reader starts from a default-built
 * struct, fills it key by key through the opt helpers and returns it by value, so the reads do not
 * depend on one another and no state outlives a call. AuthedUsers is the nested case: its list is
 * made of AuthedUser records.
 */
#include "nubokit/model/account/verifyinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

TwiceVerifyStatus TwiceVerifyStatus::fromJsonObject(const JsonQtValue& reply)
{
    TwiceVerifyStatus info;
    info.userid = optString(reply, "userid");
    info.twice_verify_status = optString(reply, "twice_verify_status");
    info.qq_verify_status = optString(reply, "qq_verify_status");
    info.wechat_verify_status = optString(reply, "wechat_verify_status");
    return info;
}

WechatRemminde WechatRemminde::fromJsonObject(const JsonQtValue& reply)
{
    WechatRemminde info;
    info.open = optString(reply, "open");
    return info;
}

IdentifyStatus IdentifyStatus::fromJsonObject(const JsonQtValue& reply)
{
    IdentifyStatus info;
    info.idnumber = optString(reply, "idnumber");
    info.name = optString(reply, "name");
    // The last argument is the answer for an absent key, and it matches the field's initializer.
    info.need_verify = optBool(reply, "need_verify", false);
    info.result = optString(reply, "result");
    // A reply without the key gives 0, which cannot be told from a 0 the server sent.
    info.verified = optInt(reply, "verified", 0);
    return info;
}

UnRegisterInfo UnRegisterInfo::fromJsonObject(const JsonQtValue& reply)
{
    UnRegisterInfo info;
    info.nickname = optString(reply, "nickname");
    info.avatar = optString(reply, "avatar");
    info.auth_type = optString(reply, "auth_type");
    return info;
}

AuthedUser AuthedUser::fromJsonObject(const JsonQtValue& reply)
{
    AuthedUser info;
    info.userid = optString(reply, "userid");
    info.account = optString(reply, "account");
    info.nickname = optString(reply, "nickname");
    info.company_name = optString(reply, "company_name");
    info.avatar_url = optString(reply, "avatar_url");
    return info;
}

AuthedUsers AuthedUsers::fromJsonObject(const JsonQtValue& reply)
{
    AuthedUsers info;
    info.need_register = optString(reply, "need_register");
    // Fills the vector in place; an empty list afterwards may mean an absent key as well as an
    // empty array.
    optObjArray(reply, "login_users", info.login_users);
    return info;
}

} // namespace nubokit
