/*
 * Reads recently used documents for two API generations through one shared key reader, the
 * file-local fromJson. RoamingInfo resolves a "roaminginfo" wrapper first, while RoamingInfoV3
 * passes its object on unchanged and then adds optional keys of its own. The list readers call
 * these once per element. A failing key leaves by exception, so no half-read record is returned.
 */
#include "nubokit/model/kwel/roaminginfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

namespace {

// The roaming reader shared by both generations. The service's order puts "current_device_type" before
// "current_device_name"; the first key that fails decides the error, so the order is kept.
void fromJson(const JsonQtValue& object, RoamingInfo& info)
{
    info.roamingid = getString(object, "roamingid");
    info.fileid = getString(object, "fileid");
    info.app_type = getString(object, "app_type");
    info.operation = getString(object, "operation");
    info.name = getString(object, "name");
    info.original_device_id = getString(object, "original_device_id");
    info.original_device_name = getString(object, "original_device_name");
    info.original_device_type = getString(object, "original_device_type");
    info.current_device_id = getString(object, "current_device_id");
    info.current_device_type = getString(object, "current_device_type");
    info.current_device_name = getString(object, "current_device_name");
    info.ctime = getInt64(object, "ctime");
    info.collection_time = getInt64(object, "collection_time");
    info.file_ctime = getInt64(object, "file_ctime");
    info.status = getString(object, "status");
    info.path = getString(object, "path");
    info.size = getInt64(object, "size");
    info.userid = getString(object, "userid");
    // A value of 2 gives false, and a missing key fails; a missing "deleted" below falls back to 0
    // and so to false.
    info.is_tmp = getInt64(object, "is_tmp") == 1;
    info.file_src = getString(object, "file_src");
    // The keys from here to the end are optional and keep an empty or zero value when missing.
    info.moved_to_group = optString(object, "moved_to_group");
    info.external = optString(object, "external");
    info.deleted = optInt(object, "deleted", 0) == 1;
    info.mtime = optInt64(object, "mtime", 0);
}

} // namespace

RoamingInfo RoamingInfo::fromJsonObject(const JsonQtValue& reply)
{
    RoamingInfo info;
    // Taken from the outer reply, not from the wrapper; without a wrapper both reads use the same
    // object.
    info.result = optString(reply, "result");
    fromJson(memberOrSelf(reply, "roaminginfo"), info);
    return info;
}

RoamingInfoV3 RoamingInfoV3::fromJsonObject(const JsonQtValue& object)
{
    RoamingInfoV3 info;
    // The v3 record binds as its RoamingInfo base, so the shared keys are filled in place. The
    // inherited `result` is not read and stays empty.
    fromJson(object, info);
    info.b64fname = optString(object, "b64fname");
    info.file_src_type = optString(object, "file_src_type");
    info.opv = optInt64(object, "opv", 0);
    info.summary = optString(object, "summary");
    info.thumbnail = optString(object, "thumbnail");
    return info;
}

RoamingExistFileInfo RoamingExistFileInfo::fromJsonObject(const JsonQtValue& reply)
{
    RoamingExistFileInfo info;
    const JsonQtValue roaming = opt(reply, "roaminginfo");
    // The check keeps a missing record from reaching a reader that would fail on its required
    // keys; the member then keeps its default values.
    if (!roaming.isNull()) {
        // The reader gets the inner object, so `result` comes from inside "roaminginfo", not from
        // the outer reply.
        info.roaminginfo = RoamingInfo::fromJsonObject(roaming);
    }
    const JsonQtValue file = opt(reply, "fileinfo");
    if (!file.isNull()) {
        info.fileinfo = FileInfo::fromJsonObject(file);
    }
    return info;
}

} // namespace nubokit

void RoamingInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RoamingInfo>& out)
{
    const JsonQtValue list = nubokit::getArray(reply, "roaminginfos");
    // reserve takes a total, so the records already held are counted: 3 held and 20 arriving ask
    // for 23.
    out.reserve(out.size() + list.size());
    for (auto it = list.begin(), end = list.end(); it != end; ++it) {
        out.push_back(nubokit::RoamingInfo::fromJsonObject(*it));
    }
}

void RoamingInfosV3::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RoamingInfoV3>& out)
{
    const JsonQtValue roamings = nubokit::opt(reply, "roamings");
    const JsonQtValue& list = roamings.isNull() ? reply : roamings;
    // size() also enforces the array rule. Iterating a value that is not an array would add
    // nothing, as in RecoveryInfos, instead of throwing.
    out.reserve(out.size() + list.size());
    for (auto it = list.begin(), end = list.end(); it != end; ++it) {
        out.push_back(nubokit::RoamingInfoV3::fromJsonObject(*it));
    }
}
