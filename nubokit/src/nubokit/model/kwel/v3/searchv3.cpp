/*
 * Reads the replies of the user search, the file search and the search switch. The two result
 * lists may be missing, but a given element must carry its required keys. File hits are ordinary
 * FileInfoV3 records.
 */
#include "nubokit/model/kwel/v3/searchv3.h"

#include "json/jsonutil.h"

namespace nubokit {

SearchUserInfo SearchUserInfo::fromJsonObject(const JsonQtValue& value)
{
    SearchUserInfo info;
    info.id = optString(value, "id");
    info.name = getString(value, "name");
    info.phone = getString(value, "phone");
    info.email = getString(value, "email");
    info.avatar = getString(value, "avatar");
    info.corpid = optString(value, "corpid");
    return info;
}

void SearchUserInfos::fromJsonObject(const JsonQtValue& reply, std::vector<SearchUserInfo>& out)
{
    optObjArray(reply, "users", out);
}

SearchFilesResult SearchFilesResult::fromJsonObject(const JsonQtValue& reply)
{
    SearchFilesResult info;
    info.status = optInt64(reply, "status", 0);
    info.total = optInt64(reply, "total", 0);
    optObjArray(reply, "files", info.files);
    return info;
}

SearchSwitchInfo SearchSwitchInfo::fromJsonObject(const JsonQtValue& reply)
{
    // A reply that is neither an object nor null fails here.
    const JsonQtValue user = reply.value("user");
    // Both choices are const objects of one type, so the reference binds without a copy, and
    // `user` outlives its use.
    const JsonQtValue& node = user.isNull() ? reply : user;
    SearchSwitchInfo info;
    info.userid = optString(node, "userid");
    // The two levels are not mixed: with a "user" object given, a "ctime" beside it is not seen
    // and this throws.
    info.ctime = getInt64(node, "ctime");
    info.mtime = getInt64(node, "mtime");
    info.etime = getInt64(node, "etime");
    info.status = getInt64(node, "status");
    return info;
}

} // namespace nubokit
