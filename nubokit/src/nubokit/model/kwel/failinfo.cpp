/*
 * Turns the failure list of a batch reply into records, one for each item that failed.
 */
#include "nubokit/model/kwel/failinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

FailInfo FailInfo::fromJsonObject(const JsonQtValue& value)
{
    FailInfo info;
    // Optional, so a failure can arrive with only its result and message.
    info.fileid = optString(value, "fileid");
    info.result = getString(value, "result");
    info.fname = optString(value, "fname");
    info.msg = getString(value, "msg");
    return info;
}

} // namespace nubokit

void FailInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FailInfo>& out)
{
    nubokit::optObjArray(reply, "faillist", out);
}
