/*
 * Builds one page of roaming records, leaving the list to RoamingInfos and reading the paging key
 * itself.
 */
#include "nubokit/model/kwel/roaminglistinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

RoamingListInfo RoamingListInfo::fromJsonObject(const JsonQtValue& reply)
{
    RoamingListInfo info;
    RoamingInfos::fromJsonObject(reply, info.roaminginfos);
    info.sort_time = getInt64(reply, "sort_time");
    return info;
}

} // namespace nubokit
