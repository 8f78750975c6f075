/*
 * Reads file-version records from JSON: the struct's reader handles one object, and the list class
 * applies it across a reply's "preversions" array through getObjArray.
 */
#include "nubokit/model/kwel/preversioninfo.h"

#include "json/jsonutil.h"

namespace nubokit {

PreVersionInfo PreVersionInfo::fromJsonObject(const JsonQtValue& value)
{
    PreVersionInfo info;
    // The reads run in sequence and the first bad key ends them, so reordering these lines changes
    // which error a caller sees when several keys are bad.
    info.id = getString(value, "id");
    info.fileid = getString(value, "fileid");
    info.groupid = getString(value, "groupid");
    info.userid = getString(value, "userid");
    info.fsize = getInt64(value, "fsize");
    info.mtime = getInt64(value, "mtime");
    info.reason = getInt64(value, "reason");
    info.storid = getString(value, "storid");
    info.user_nickname = getString(value, "user_nickname");
    info.user_pic = getString(value, "user_pic");
    info.isfirst = getBool(value, "isfirst");
    info.fsha = getString(value, "fsha");
    info.fver = getInt64(value, "fver");
    return info;
}

} // namespace nubokit

void PreVersionInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::PreVersionInfo>& out)
{
    nubokit::getObjArray(reply, "preversions", out);
}
