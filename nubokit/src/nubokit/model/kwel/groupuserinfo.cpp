/*
 * Decodes a group member, wrapped or bare, and lists of members, where one element lacking a key
 * makes the read fail.
 */
#include "nubokit/model/kwel/groupuserinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

GroupUserInfo GroupUserInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue member = opt(value, "member");
    // Both choices are const lvalues, so this binds without a copy, and both outlive the reads
    // below.
    const JsonQtValue& source = member.isNull() ? value : member;
    GroupUserInfo info;
    info.utype = getString(source, "utype");
    info.pic = getString(source, "pic");
    info.userid = getString(source, "userid");
    info.regtime = getInt64(source, "regtime");
    info.role = getString(source, "role");
    info.nickname = getString(source, "nickname");
    return info;
}

} // namespace nubokit

void GroupUserInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupUserInfo>& out)
{
    nubokit::getObjArray(reply, "members", out);
}
