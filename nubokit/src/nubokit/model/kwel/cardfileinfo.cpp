/*
 * Fills the inherited file fields and the creator straight from one flat JSON object, without
 * going through the base class's own reader.
 */
#include "nubokit/model/kwel/cardfileinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

CardFileInfo CardFileInfo::fromJsonObject(const JsonQtValue& object)
{
    CardFileInfo info;
    info.fsha = getString(object, "fsha");
    info.ctime = getInt64(object, "ctime");
    info.parent = getString(object, "parent");
    info.fsize = getInt64(object, "fsize");
    info.fver = getInt64(object, "fver");
    info.userid = getString(object, "userid");
    info.ftype = getString(object, "ftype");
    info.fname = getString(object, "fname");
    info.mtime = getInt64(object, "mtime");
    info.groupid = getString(object, "groupid");
    info.fileid = getString(object, "fileid");
    // The one key here that may be absent.
    info.user_nickname = optString(object, "user_nickname");
    // Read last, so when a file key and the creator are both missing, the failure is about the
    // file key.
    info.creator = KwelUserInfo::fromJsonObject(get(object, "creator"));
    return info;
}

} // namespace nubokit
