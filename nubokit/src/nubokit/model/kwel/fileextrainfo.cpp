/*
 * Decodes a reply whose "result" decides which other fields are filled; a result matching neither
 * branch leaves the rest at their defaults.
 */
#include "nubokit/model/kwel/fileextrainfo.h"

#include "json/jsonutil.h"

namespace nubokit {

FileExtraInfo FileExtraInfo::fromJsonObject(const JsonQtValue& reply)
{
    FileExtraInfo info;
    info.result = optString(reply, "result");
    if (info.result == "ok") {
        const JsonQtValue file = reply.value("fileinfo");
        // Null is skipped because FileInfo requires most of its keys and would throw.
        if (!file.isNull()) {
            info.fileinfo = FileInfo::fromJsonObject(file);
        }
        const JsonQtValue roaming = reply.value("roaminginfo");
        if (!roaming.isNull()) {
            info.roaminginfo = RoamingInfo::fromJsonObject(roaming);
        }
    } else if (info.result == "lightlinkPasswordError") {
        info.msg = optString(reply, "msg");
        info.help_info = optString(reply, "help_info");
    }
    return info;
}

} // namespace nubokit
