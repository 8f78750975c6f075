/*
 * Decodes the creation limits for each kind of group from a required array. Numbers are required
 * too, so an incomplete kind makes the read fail instead of showing up with a limit of zero.
 */
#include "nubokit/model/kwel/grouptypeinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

GroupTypeInfo GroupTypeInfo::fromJsonObject(const JsonQtValue& value)
{
    GroupTypeInfo info;
    info.group_type = getString(value, "group_type");
    info.created_count = getInt64(value, "created_count");
    info.free_count = getInt64(value, "free_count");
    info.member_limit = getInt64(value, "member_limit");
    info.file_limit = getInt64(value, "file_limit");
    info.price = getInt64(value, "price");
    return info;
}

} // namespace nubokit

void GroupTypeInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupTypeInfo>& out)
{
    nubokit::getObjArray(reply, "creationinfos", out);
}
