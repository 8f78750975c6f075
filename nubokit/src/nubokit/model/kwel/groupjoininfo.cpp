/*
 * Takes an invitation link and its access code, wrapped or bare; a link without the code key fails
 * as a whole.
 */
#include "nubokit/model/kwel/groupjoininfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

GroupJoinInfo GroupJoinInfo::fromJsonObject(const JsonQtValue& value)
{
    const JsonQtValue link = memberOrSelf(value, "link");
    GroupJoinInfo info;
    info.url = getString(link, "url");
    info.chkcode = getString(link, "chkcode");
    return info;
}

} // namespace nubokit
