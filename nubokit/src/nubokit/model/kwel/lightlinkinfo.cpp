/*
 * Decodes share links leniently but requires the array around them, so a reply without
 * "lightlinks" fails, while an element with no usable key still adds a record of defaults.
 */
#include "nubokit/model/kwel/lightlinkinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

LightlinkInfo LightlinkInfo::fromJsonObject(const JsonQtValue& value)
{
    LightlinkInfo info;
    info.parent = optString(value, "parent");
    info.url = optString(value, "url");
    info.fsize = optInt64(value, "fsize", 0);
    info.pic = optString(value, "pic");
    info.userid = optString(value, "userid");
    info.groupid = optString(value, "groupid");
    info.nickname = optString(value, "nickname");
    info.mtime = optInt64(value, "mtime", 0);
    info.ctime = optInt64(value, "ctime", 0);
    info.fname = optString(value, "fname");
    info.sid = optString(value, "sid");
    info.chkcode = optString(value, "chkcode");
    info.fileid = optString(value, "fileid");
    info.type = optString(value, "type");
    info.user_count = optString(value, "user_count");
    // The fallback replaces the field's initial -1, so a missing counter becomes 0 and looks the
    // same as a link nobody has opened.
    info.clicked = optInt64(value, "clicked", 0);
    info.b64name = optString(value, "b64name");
    return info;
}

} // namespace nubokit

void LightlinkInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::LightlinkInfo>& out)
{
    nubokit::getObjArray(reply, "lightlinks", out);
}
