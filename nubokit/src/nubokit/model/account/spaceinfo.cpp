/*
 * Copies a user's three storage figures from a reply; one missing key fails the whole read.
 */
#include "nubokit/model/account/spaceinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

SpaceInfo SpaceInfo::fromJsonObject(const JsonQtValue& json)
{
    SpaceInfo info;
    info.used = getInt64(json, "used");
    info.available = getInt64(json, "available");
    info.total = getInt64(json, "total");
    return info;
}

} // namespace nubokit
