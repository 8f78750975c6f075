/*
 * Reads a group-upgrade answer from JSON, with its fields under "data" or at the root.
 */
#include "nubokit/model/kwel/upgradegroup.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

UpgradeGroup UpgradeGroup::fromJsonObject(const JsonQtValue& value)
{
    // When "data" is present, a "msg" beside it is ignored.
    const JsonQtValue data = memberOrSelf(value, "data");
    UpgradeGroup info;
    info.msg = getString(data, "msg");
    info.cost_per_month = getInt64(data, "cost_per_month");
    info.wealth = getInt64(data, "wealth");
    return info;
}

} // namespace nubokit
