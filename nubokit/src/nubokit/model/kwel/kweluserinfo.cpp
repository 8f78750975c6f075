/*
 * Decodes a user, wrapped or bare, and lists of users. The user's own keys fall back to defaults,
 * but the membership block goes to a separate reader whose failure passes up to the caller.
 */
#include "nubokit/model/kwel/kweluserinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

KwelUserInfo KwelUserInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue user = memberOrSelf(value, "user");
    KwelUserInfo info;
    // Looked up inside the unwrapped user, so a block placed beside "user" is ignored.
    const JsonQtValue vip = opt(user, "vip_info");
    info.thirdid = optString(user, "thirdid");
    info.login_first = optInt64(user, "login_first", 0);
    info.utype = optString(user, "utype");
    info.activity = optInt64(user, "activity", 0);
    info.userid = optString(user, "userid");
    info.regtime = optInt64(user, "regtime", 0);
    info.last_charge_time = optInt64(user, "last_charge_time", 0);
    info.group_status = optString(user, "group_status");
    info.pic = optString(user, "pic");
    info.nickname = optString(user, "nickname");
    info.last_login_time = optInt64(user, "last_login_time", 0);
    // A switch value of 2 gives false, as does a missing one.
    info.roamingswitch = optInt64(user, "roamingswitch", 0) == 1;
    if (!vip.isNull()) {
        info.vip_info = VipInfo::fromJsonObject(vip);
    }
    return info;
}

} // namespace nubokit

void KwelUsers::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::KwelUserInfo>& out)
{
    nubokit::getObjArray(reply, "users", out);
}
