/*
 * Reads membership replies into nested structs. VipInfo and AccountVips are the outer records;
 * both hand memberships to Vip, which in turn fills its VipEnabled items. Membership keys are read
 * with fallbacks, while the user's figures and the keys of a privilege go through the get helpers,
 * which demand them.
 */
#include "nubokit/model/account/vipinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

VipEnabled VipEnabled::fromJsonObject(const JsonQtValue& json)
{
    VipEnabled info;
    info.memberid = optInt64(json, "memberid", 0);
    info.expire_time = optInt64(json, "expire_time", 0);
    info.name = optString(json, "name");
    return info;
}

Vip Vip::fromJsonObject(const JsonQtValue& json)
{
    Vip info;
    info.expire_time = optInt64(json, "expire_time", 0);
    info.memberid = optInt64(json, "memberid", 0);
    // The fallback 0 is not 1, so a reply without the key replaces the field's initial true with
    // false.
    info.has_ad = optInt(json, "has_ad", 0) == 1;
    info.name = optString(json, "name");
    optObjArray(json, "enabled", info.enabled);
    return info;
}

Privilege Privilege::fromJsonObject(const JsonQtValue& json)
{
    Privilege info;
    info.spid = getString(json, "spid");
    info.times = getInt64(json, "times");
    info.expire_time = getInt64(json, "expire_time");
    return info;
}

VipInfo VipInfo::fromJsonObject(const JsonQtValue& json)
{
    VipInfo info;
    info.exp = getInt64(json, "exp");
    info.level = getInt64(json, "level");
    info.wealth = getInt64(json, "wealth");
    info.total_buy = getInt64(json, "total_buy");
    info.total_cost = getInt64(json, "total_cost");
    const JsonQtValue vip = json.value("vip");
    // Vip's keys are all optional, so a reply with neither a "vip" member nor membership keys at
    // the top level gives zeros and an empty name here, not a failure.
    info.vip = Vip::fromJsonObject(vip.isNull() ? json : vip);
    optObjArray(json, "privilege", info.privilege);
    return info;
}

AccountVips AccountVips::fromJsonObject(const JsonQtValue& json)
{
    AccountVips info;
    info.server_time = optInt64(json, "server_time", 0);
    optObjArray(json, "vips", info.vips);
    return info;
}

} // namespace nubokit
