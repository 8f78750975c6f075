/*
 * Two independent lenient readers, where an unusable key gives empty text or a zero count instead
 * of an error.
 */
#include "nubokit/model/kwel/fileuploadpermission.h"

#include "json/jsonutil.h"

namespace nubokit {

FileUploadPermission FileUploadPermission::fromJsonObject(const JsonQtValue& reply)
{
    FileUploadPermission info;
    info.result = optString(reply, "result");
    info.msg = optString(reply, "msg");
    return info;
}

TipsDelete TipsDelete::fromJsonObject(const JsonQtValue& reply)
{
    TipsDelete info;
    // Zero can also mean that the count was missing.
    info.affected_rows = optInt64(reply, "affected_rows", 0);
    return info;
}

} // namespace nubokit
