/*
 * Reads the members of a v3 group, both for a member list and for a group's recent members.
 */
#include "nubokit/model/kwel/v3/groupuserinfov3.h"

#include "json/jsonutil.h"

namespace nubokit {

GroupUserInfoV3 GroupUserInfoV3::fromJsonObject(const JsonQtValue& value)
{
    GroupUserInfoV3 info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.avatar = optString(value, "avatar");
    info.corpid = optString(value, "corpid");
    info.role = optString(value, "role");
    info.status = optString(value, "status");
    info.account = optString(value, "account");
    // This lookup is the one step that throws for a `value` that is neither an object nor null;
    // the optional reads above accept it.
    const JsonQtValue extends = value.value("extends");
    if (!extends.isNull()) {
        info.email = optString(extends, "email");
        info.phone = optString(extends, "phone");
    }
    return info;
}

} // namespace nubokit

void GroupUserInfosV3::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupUserInfoV3>& out)
{
    nubokit::getObjArray(reply, "members", out);
}
