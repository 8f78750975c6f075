/*
 * Reads remarks from JSON, each with its author through Editor's reader, and appends a reply's
 * "remarks" array to a vector.
 */
#include "nubokit/model/kwel/remarkinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

RemarkInfo RemarkInfo::fromJsonObject(const JsonQtValue& value)
{
    // The wrapper is resolved once; the reads below, including the nested author, use the result.
    const JsonQtValue remark = memberOrSelf(value, "remark");
    RemarkInfo info;
    info.id = getString(remark, "id");
    info.parentid = getString(remark, "parentid");
    info.userid = getString(remark, "userid");
    info.creator = Editor::fromJsonObject(get(remark, "creator"));
    info.cardid = getString(remark, "cardid");
    info.content = getString(remark, "content");
    info.ctime = getInt64(remark, "ctime");
    info.istop = getString(remark, "istop");
    // Read last, so a bad scalar key or author is reported before a bad list.
    getStrArray(remark, "actions", info.actions);
    return info;
}

} // namespace nubokit

void RemarkInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RemarkInfo>& out)
{
    nubokit::getObjArray(reply, "remarks", out);
}
