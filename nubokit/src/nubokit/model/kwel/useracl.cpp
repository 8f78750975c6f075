/*
 * Turns a "user_acl" JSON object into a UserAcl through eleven required integer reads, so a reply
 * that lacks one flag fails as a whole instead of passing as a right of 0.
 */
#include "nubokit/model/kwel/useracl.h"

#include "json/jsonutil.h"

namespace nubokit {

UserAcl UserAcl::fromJsonObject(const JsonQtValue& acl)
{
    UserAcl info;
    info.read = getInt64(acl, "read");
    info.new_empty = getInt64(acl, "new_empty");
    info.upload = getInt64(acl, "upload");
    info.update = getInt64(acl, "update");
    info.rename = getInt64(acl, "rename");
    info.move = getInt64(acl, "move");
    info.copy = getInt64(acl, "copy");
    info.share = getInt64(acl, "share");
    info.remove = getInt64(acl, "delete");
    info.download = getInt64(acl, "download");
    info.secret = getInt64(acl, "secret");
    return info;
}

} // namespace nubokit
