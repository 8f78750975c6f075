/*
 * Reads records of a user's stored files from JSON, either one object, wrapped or bare, or the
 * "resources" array of a reply.
 */
#include "nubokit/model/kwel/resourceinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

ResourceInfo ResourceInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue resource = memberOrSelf(value, "resource");
    ResourceInfo info;
    info.id = getString(resource, "id");
    info.userid = getString(resource, "userid");
    info.sha1 = getString(resource, "sha1");
    info.storid = getString(resource, "storid");
    info.ctime = getInt64(resource, "ctime");
    info.mtime = getInt64(resource, "mtime");
    info.size = getInt64(resource, "size");
    info.type = getString(resource, "type");
    info.name = getString(resource, "name");
    info.store = getString(resource, "store");
    return info;
}

} // namespace nubokit

void UserResourceInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::ResourceInfo>& out)
{
    // The optional array reader turns a reply without "resources" into an empty result, yet an
    // element that is there must still satisfy ResourceInfo's reader with its required keys.
    nubokit::optObjArray(reply, "resources", out);
}
