/*
 * Takes five required counts from a reply that may or may not wrap them in "count"; the total is
 * read as sent, not summed here.
 */
#include "nubokit/model/kwel/groupcountinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

GroupCountInfo GroupCountInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue count = memberOrSelf(value, "count");
    GroupCountInfo info;
    info.super = getInt64(count, "super");
    info.normal = getInt64(count, "normal");
    info.total = getInt64(count, "total");
    info.advanced = getInt64(count, "advanced");
    info.team = getInt64(count, "team");
    return info;
}

} // namespace nubokit
