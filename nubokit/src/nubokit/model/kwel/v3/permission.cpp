/*
 * Reads the user's rights on group folders. Permissions has each element of "permission" read by
 * Permission, which requires both ids but accepts an entry without rights, whose flags then all
 * stay 0.
 */
#include "nubokit/model/kwel/v3/permission.h"

#include "json/jsonutil.h"

namespace nubokit {

Permission Permission::fromJsonObject(const JsonQtValue& entry)
{
    Permission info;
    info.groupid = getInt64(entry, "groupid");
    info.fileid = getInt64(entry, "fileid");
    const JsonQtValue acl = entry.value("user_acl");
    if (!acl.isNull()) {
        info.user_acl = UserAcl::fromJsonObject(acl);
    }
    return info;
}

} // namespace nubokit

void Permissions::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::Permission>& out)
{
    nubokit::optObjArray(reply, "permission", out);
}
