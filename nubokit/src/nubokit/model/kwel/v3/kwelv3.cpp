/*
 * Reads version-history entries, the last reading position of a file, and company members. The
 * history list sits under a key of the reply, while the member list is the reply itself.
 * readPerson serves both people of a history entry, and levelBelow lets the position reader accept
 * replies that leave out some of their nesting.
 */
#include "nubokit/model/kwel/v3/kwelv3.h"

#include "json/jsonutil.h"
#include "utils/stringutil.h"

namespace nubokit {

namespace {

// A given creator or modifier object: "id" optional, then the required "name", "avatar" and "corpid".
void readPerson(const JsonQtValue& person, std::string& id, std::string& name, std::string& avatar, std::string& corpid)
{
    // The id is optional, while "corpid" must be an integer and is stored as decimal text, so 42
    // becomes "42".
    id = optString(person, "id");
    name = getString(person, "name");
    avatar = getString(person, "avatar");
    corpid = toString(getInt64(person, "corpid"));
}

// The member, or `parent` itself when the member is missing or null. Throws when `parent` is neither an
// object nor null.
JsonQtValue levelBelow(const JsonQtValue& parent, const char* key)
{
    const JsonQtValue member = parent.value(key);
    // Falling back to the parent lets calls be chained: with the key "value", an object without
    // that member comes back unchanged and the next lookup starts from it.
    return member.isNull() ? parent : member;
}

} // namespace

FileHistoryInfo FileHistoryInfo::fromJsonObject(const JsonQtValue& entry)
{
    FileHistoryInfo info;
    info.id = optString(entry, "id");
    info.fileid = optString(entry, "fileid");
    info.groupid = optString(entry, "groupid");
    info.parentid = optString(entry, "parentid");
    info.fname = getString(entry, "fname");
    info.fsize = getInt64(entry, "fsize");
    info.ftype = getString(entry, "ftype");
    info.mtime = getInt64(entry, "mtime");
    info.store = getInt64(entry, "store");
    info.fver = getInt64(entry, "fver");
    info.fsha = getString(entry, "fsha");
    info.storeid = getString(entry, "storeid");
    info.deleted = getBool(entry, "deleted");
    const JsonQtValue creator = entry.value("creator");
    if (!creator.isNull()) {
        readPerson(creator, info.creator_id, info.creator_name, info.creator_avatar, info.creator_corpid);
    }
    const JsonQtValue modifier = entry.value("modifier");
    if (!modifier.isNull()) {
        readPerson(modifier, info.modifier_id, info.modifier_name, info.modifier_avatar, info.modifier_corpid);
    }
    info.reason = toString(getInt64(entry, "reason"));
    return info;
}

void FileHistoryInfo::fromJsonObject(const JsonQtValue& reply, std::vector<FileHistoryInfo>& out)
{
    optObjArray(reply, "histories", out);
}

ReadMemoryInfo ReadMemoryInfo::fromJsonObject(const JsonQtValue& reply, const std::string& fileId)
{
    // Read from the top level before any descent, so an "mtime" that exists only inside "value"
    // does not count and the call throws.
    const long long mtime = getInt64(reply, "mtime");
    if (mtime <= 0) {
        // Leaving before the descent means that a reply with "mtime" 0 reads as the default record
        // even when its "value" is a string, which would throw below.
        return ReadMemoryInfo();
    }
    // A full reply {"mtime":5,"value":{"read_memory":{"type":"t","data":{"gcp":7}}}} gives the
    // "read_memory" object here and its "data" below. The flat reply {"mtime":5,"gcp":7} gives the
    // reply itself at every level, and gcp is 7 either way.
    const JsonQtValue position = levelBelow(levelBelow(reply, "value"), "read_memory");
    // A "data" that is not an object throws nothing: the view values then keep their defaults.
    const JsonQtValue data = levelBelow(position, "data");

    ReadMemoryInfo info;
    info.fileid = fileId;
    info.mtime = mtime;
    info.type = optString(position, "type");
    // The -1 fallbacks differ from the member initializers: -1 tells that a stored position lacks
    // the key, while 0 is what the default record returned above holds.
    info.edit_gcp = optInt64(data, "edit_gcp", -1);
    info.pageindex = optInt(data, "pageindex", -1);
    info.gcp = optInt64(data, "gcp", -1);
    info.offset_x = optDouble(data, "offset_x", 0.0);
    info.offset_y = optDouble(data, "offset_y", 0.0);
    info.zoom = optDouble(data, "zoom", 1.0);
    info.content_type = optString(data, "content_type");
    info.view_type = optString(data, "view_type");
    // Like the type, the device belongs to the level of "read_memory"; the view values come from
    // "data".
    info.device = optString(position, "device");
    return info;
}

CorpMemberInfo CorpMemberInfo::fromJsonObject(const JsonQtValue& value)
{
    CorpMemberInfo info;
    info.nickname = optString(value, "nickname");
    info.birthday = optInt64(value, "birthday", 0);
    info.avatar = optString(value, "avatar");
    info.sex = optString(value, "sex");
    info.ctime = optInt64(value, "ctime", 0);
    info.status = optString(value, "status");
    info.teamid = optInt64(value, "teamid", 0);
    info.corpid = optInt64(value, "corpid", 0);
    info.deptid = optInt64(value, "deptid", 0);
    info.userid = optInt64(value, "userid", 0);
    info.role = optString(value, "role");
    info.title = optString(value, "title");
    info.comment = optString(value, "comment");
    info.order = optInt64(value, "order", 0);
    info.account = optString(value, "account");
    // Throws for an element that is neither an object nor null.
    const JsonQtValue extends = value.value("extends");
    if (!extends.isNull()) {
        info.email = optString(extends, "email");
        info.phone = optString(extends, "phone");
    }
    return info;
}

void CorpMemberInfo::fromJsonObject(const JsonQtValue& reply, std::vector<CorpMemberInfo>& out)
{
    // An error object or null in place of the list counts as no members, so the caller can't tell
    // it from an empty array.
    if (!reply.isArray()) {
        return;
    }
    // Members are appended as they are read; when an element throws, those before it stay in
    // `out`.
    for (auto it = reply.begin(), end = reply.end(); it != end; ++it) {
        // The single argument selects the overload that reads one member, so this is no recursion.
        out.push_back(fromJsonObject(*it));
    }
}

} // namespace nubokit
