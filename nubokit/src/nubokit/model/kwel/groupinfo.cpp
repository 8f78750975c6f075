/*
 * Decodes a group, wrapped or bare, and lists of groups. The keys of a group are optional but the
 * list is not: a reply without "groups" fails, while an empty object inside it still gives a
 * default record.
 */
#include "nubokit/model/kwel/groupinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

GroupInfo GroupInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue group = memberOrSelf(value, "group");
    GroupInfo info;
    info.status = optString(group, "status");
    info.groupid = optString(group, "groupid");
    info.name = optString(group, "name");
    info.creator = optString(group, "creator");
    // For this and the other numbers, 0 can mean either a missing key or a real zero.
    info.ctime = optInt64(group, "ctime", 0);
    info.mtime = optInt64(group, "mtime", 0);
    info.price = optInt64(group, "price", 0);
    info.group_type = optString(group, "group_type");
    info.creator_nickname = optString(group, "creator_nickname");
    info.utime = optInt64(group, "utime", 0);
    info.member_count = optInt64(group, "member_count", 0);
    info.file_count = optInt64(group, "file_count", 0);
    info.note_count = optInt64(group, "note_count", 0);
    info.remain_file_count = optInt64(group, "remain_file_count", 0);
    info.leftday = optInt64(group, "leftday", 0);
    info.warning_msg = optString(group, "warning_msg");
    info.help_link = optString(group, "help_link");
    return info;
}

} // namespace nubokit

void GroupInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupInfo>& out)
{
    // Adds to what out already holds, so a reused vector keeps its earlier groups.
    nubokit::getObjArray(reply, "groups", out);
}
