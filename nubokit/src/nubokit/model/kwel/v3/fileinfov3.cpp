/*
 * Builds v3 file records from JSON and appends them to the caller's list. FileInfosV3 finds the
 * array "files" and hands each element to FileInfoV3, which reads the rights through UserAcl and
 * the labels through Label. The basic file keys are required and throw, while the secure_guid, the
 * people, the rights, the labels and the highlights may be absent.
 */
#include "nubokit/model/kwel/v3/fileinfov3.h"

#include "json/jsonutil.h"
#include "utils/stringutil.h"

#include <stdexcept>

namespace nubokit {

Label Label::fromJsonObject(const JsonQtValue& label)
{
    Label info;
    info.labelid = optString(label, "labelid");
    info.name = optString(label, "name");
    info.type = optString(label, "type");
    info.ctime = optInt64(label, "ctime", 0);
    return info;
}

FileInfoV3 FileInfoV3::fromJsonObject(const JsonQtValue& file)
{
    FileInfoV3 info;
    info.id = toString(getInt64(file, "id"));
    info.groupid = toString(getInt64(file, "groupid"));
    info.parentid = toString(getInt64(file, "parentid"));
    info.fname = getString(file, "fname");
    info.fsize = getInt64(file, "fsize");
    info.ftype = getString(file, "ftype");
    info.ctime = getInt64(file, "ctime");
    info.mtime = getInt64(file, "mtime");
    info.store = getInt64(file, "store");
    info.fver = getInt64(file, "fver");
    info.fsha = getString(file, "fsha");
    info.storeid = getString(file, "storeid");
    info.deleted = getBool(file, "deleted");
    info.secure_guid = optString(file, "secure_guid");

    const JsonQtValue creator = file.value("creator");
    // A missing key and an explicit null both end here, and the creator fields then keep 0 and
    // empty texts.
    if (!creator.isNull()) {
        info.creator_id = getInt64(creator, "id");
        info.creator_name = getString(creator, "name");
        info.creator_avatar = getString(creator, "avatar");
    }
    const JsonQtValue modifier = file.value("modifier");
    if (!modifier.isNull()) {
        info.modifier_id = getInt64(modifier, "id");
        info.modifier_name = getString(modifier, "name");
        info.modifier_avatar = getString(modifier, "avatar");
    }
    const JsonQtValue acl = file.value("user_acl");
    if (!acl.isNull()) {
        info.user_acl = UserAcl::fromJsonObject(acl);
    }
    optObjArray(file, "labels", info.labels);
    // Without "highlight" this is a null value, from which the two optional array reads take
    // nothing.
    const JsonQtValue highlight = opt(file, "highlight");
    optStrArray(highlight, "file_content", info.highlight_file_content);
    optStrArray(highlight, "file_name", info.highlight_file_name);
    return info;
}

} // namespace nubokit

void FileInfosV3::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FileInfoV3>& out)
{
    const JsonQtValue files = nubokit::opt(reply, "files");
    if (files.isNull()) {
        throw std::runtime_error("json error");
    }
    // Files are appended one by one: when the third one throws, the first two are already in
    // `out`.
    for (auto it = files.begin(), end = files.end(); it != end; ++it) {
        out.push_back(nubokit::FileInfoV3::fromJsonObject(*it));
    }
}
