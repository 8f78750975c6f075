/*
 * Reads deleted-file records from JSON, singly or as a list that is either wrapped in "fileinfo"
 * or is the reply itself.
 */
#include "nubokit/model/kwel/recoveryinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

RecoveryInfo RecoveryInfo::fromJsonObject(const JsonQtValue& value)
{
    RecoveryInfo info;
    info.fsha = getString(value, "fsha");
    info.ctime = getInt64(value, "ctime");
    info.parentid = optString(value, "parentid");
    info.fsize = getInt64(value, "fsize");
    info.fver = getInt64(value, "fver");
    info.ftype = getString(value, "ftype");
    info.fname = getString(value, "fname");
    info.mtime = getInt64(value, "mtime");
    info.groupid = optString(value, "groupid");
    info.fileid = optString(value, "fileid");
    return info;
}

} // namespace nubokit

void RecoveryInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RecoveryInfo>& out)
{
    const JsonQtValue files = nubokit::opt(reply, "fileinfo");
    // Both operands are const lvalues of one type, so the reference binds without a copy; `files`
    // is a named local and outlives the loop.
    const JsonQtValue& list = files.isNull() ? reply : files;
    for (auto it = list.begin(), end = list.end(); it != end; ++it) {
        // An element is appended only after its reader returns, so when one throws, the earlier
        // ones stay in `out`.
        out.push_back(nubokit::RecoveryInfo::fromJsonObject(*it));
    }
}
