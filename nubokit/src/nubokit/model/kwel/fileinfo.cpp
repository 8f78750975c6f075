/*
 * Decodes one file record, or a list of them from replies that name the list differently. The list
 * reader picks the source first, then passes each element to the single-record reader, so a bad
 * element throws after the earlier ones were already appended.
 */
#include "nubokit/model/kwel/fileinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

#include <stdexcept>

namespace nubokit {

FileInfo FileInfo::fromJsonObject(const JsonQtValue& reply)
{
    FileInfo info;
    // Taken from the outer reply, not from the unwrapped file.
    info.result = optString(reply, "result");
    const JsonQtValue file = memberOrSelf(reply, "fileinfo");
    info.fsha = file.hasKey("fsha") ? getString(file, "fsha") : getString(file, "sha1");
    info.ctime = getInt64(file, "ctime");
    info.parent = getString(file, "parent");
    info.fsize = getInt64(file, "fsize");
    info.fver = getInt64(file, "fver");
    info.userid = getString(file, "userid");
    info.ftype = getString(file, "ftype");
    info.fname = getString(file, "fname");
    info.mtime = getInt64(file, "mtime");
    info.groupid = getString(file, "groupid");
    info.fileid = getString(file, "fileid");
    info.user_nickname = optString(file, "user_nickname");
    info.store = optString(file, "store");
    info.storeid = optString(file, "storeid");
    info.remarkcount = optInt64(file, "remarkcount", 0);
    info.b64fname = optString(file, "b64fname");
    return info;
}

} // namespace nubokit

void FileInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FileInfo>& out)
{
    JsonQtValue files = nubokit::opt(reply, "fileinfos");
    // Only null moves the search on: an empty "fileinfos" beside a filled "files" ends it here and
    // adds nothing.
    if (files.isNull()) {
        files = nubokit::opt(reply, "fileinfo");
    }
    if (files.isNull()) {
        files = nubokit::opt(reply, "files");
    }
    if (files.isNull()) {
        throw std::runtime_error("json error");
    }
    for (auto it = files.begin(), end = files.end(); it != end; ++it) {
        out.push_back(nubokit::FileInfo::fromJsonObject(*it));
    }
}
