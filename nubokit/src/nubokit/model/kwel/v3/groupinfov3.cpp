/*
 * Builds v3 group records with the creator and the recent members nested inside. GroupInfosV3
 * requires the array "groups" and has each element read by GroupInfoV3, which calls on
 * GroupCreatorV3 and GroupUserInfoV3 for the nested parts.
 */
#include "nubokit/model/kwel/v3/groupinfov3.h"

#include "json/jsonutil.h"

namespace nubokit {

GroupCreatorV3 GroupCreatorV3::fromJsonObject(const JsonQtValue& value)
{
    GroupCreatorV3 info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.avatar = optString(value, "avatar");
    info.corpid = optString(value, "corpid");
    return info;
}

GroupInfoV3 GroupInfoV3::fromJsonObject(const JsonQtValue& value)
{
    GroupInfoV3 info;
    info.id = optString(value, "id");
    info.corpid = optString(value, "corpid");
    info.name = optString(value, "name");
    info.type = optString(value, "type");
    info.default_type = optString(value, "default_type");
    info.is_default = getBool(value, "default");
    info.ctime = optInt64(value, "ctime", 0);
    info.mtime = optInt64(value, "mtime", 0);
    // The key itself must exist, but its content is free: an empty creator object gives four empty
    // texts.
    info.creator = GroupCreatorV3::fromJsonObject(get(value, "creator"));
    info.member_count = optInt64(value, "member_count", 0);
    info.member_count_limit = optInt64(value, "member_count_limit", 0);
    // Each element goes through GroupUserInfoV3, so one that is neither an object nor null fails
    // the whole group.
    optObjArray(value, "recent_members", info.recent_members);
    info.user_role = optString(value, "user_role");
    info.event_alert = optInt64(value, "event_alert", 0);
    return info;
}

} // namespace nubokit

void GroupInfosV3::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupInfoV3>& out)
{
    nubokit::getObjArray(reply, "groups", out);
}
