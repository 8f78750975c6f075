/*
 * Reads upload authorisations for several stores from JSON. UnivUploadAuthInfo records the store's
 * name and keeps the store-specific object as text; the caller looks at `store` and calls the
 * matching getter, which parses the text through readKeptJson and hands it to that store's reader.
 * The other records are read straight from a reply.
 */
#include "nubokit/model/kwel/uploadauthinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

SX3UploadAuthInfo SX3UploadAuthInfo::fromJsonObject(const JsonQtValue& object)
{
    SX3UploadAuthInfo info;
    info.upload_url = getString(object, "upload_url");
    info.authorization = getString(object, "authorization");
    info.bucket_name = optString(object, "bucket_name");
    info.object_key = optString(object, "object_key");
    info.date = getString(object, "date");
    info.content_type = getString(object, "content_type");
    info.newfilename_in_body = optBool(object, "x-sxs-newfilename-in-body", false);
    return info;
}

Sx3BlockUploadInfo Sx3BlockUploadInfo::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue uploadinfo = get(reply, "uploadinfo");
    Sx3BlockUploadInfo info;
    // "uploadinfo" must be there, but its keys are optional, so a missing one leaves an empty
    // string, not an error.
    info.authorization = optString(uploadinfo, "authorization");
    info.bucket_name = optString(uploadinfo, "bucket_name");
    info.content_type = optString(uploadinfo, "content_type");
    info.date = optString(uploadinfo, "date");
    info.object_key = optString(reply, "object_key");
    info.url = optString(uploadinfo, "url");
    return info;
}

Sx3UploadResult Sx3UploadResult::fromJsonObject(const JsonQtValue& reply)
{
    Sx3UploadResult info;
    info.newfilename = optString(reply, "newfilename");
    return info;
}

S3UploadAuthInfo S3UploadAuthInfo::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue token = memberOrSelf(reply, "uptoken");
    S3UploadAuthInfo info;
    info.accesskey = getString(token, "accesskey");
    info.secretkey = getString(token, "secretkey");
    info.sessiontoken = getString(token, "sessiontoken");
    info.bucket = getString(token, "bucket");
    info.expires = getInt64(token, "expires");
    info.key = getString(token, "key");
    return info;
}

UnivUploadAuthInfo UnivUploadAuthInfo::fromJsonObject(const JsonQtValue& reply, const std::string& defaultStore)
{
    const JsonQtValue uploadinfo = get(reply, "uploadinfo");
    const bool exist = optBool(reply, "exist", false);
    const bool existFname = optBool(uploadinfo, "exist_fname", false);
    const std::string fname = optString(uploadinfo, "fname");

    UnivUploadAuthInfo info;
    // Only a missing or null "store" takes the default. A number there goes to the other branch
    // and fails in getString.
    if (opt(uploadinfo, "store").isNull()) {
        info.store = defaultStore;
        info.uploadinfo = uploadinfo.serialize();
    } else {
        // This assignment replaces the whole record, so the three reply-level values wait in
        // locals and are set afterwards; set earlier, they would fall back to their defaults.
        info = fromJsonObject(uploadinfo);
    }
    info.exist = exist;
    info.exist_fname = existFname;
    info.fname = fname;
    return info;
}

UnivUploadAuthInfo UnivUploadAuthInfo::fromJsonObject(const JsonQtValue& uploadinfo)
{
    UnivUploadAuthInfo info;
    // The whole object is kept, "store" included, so a getter can later find whichever keys its
    // reader needs.
    info.uploadinfo = uploadinfo.serialize();
    info.store = getString(uploadinfo, "store");
    return info;
}

S3UploadAuthInfo UnivUploadAuthInfo::getS3UploadAuthInfo() const
{
    return readKeptJson(uploadinfo, S3UploadAuthInfo::fromJsonObject);
}

SX3UploadAuthInfo UnivUploadAuthInfo::getSX3UploadAuthInfo() const
{
    return readKeptJson(uploadinfo, [](const JsonQtValue& root) {
        // The wrapper is resolved here because this reader does not unwrap, whereas the S3 reader
        // handles "uptoken" itself.
        return SX3UploadAuthInfo::fromJsonObject(memberOrSelf(root, "put_auth"));
    });
}

QiNiuUploadInfo UnivUploadAuthInfo::getQiNiuUploadInfo() const
{
    // This reader's keys are all optional, so text kept for another store raises no error and can
    // give an empty token; check `store` first.
    return readKeptJson(uploadinfo, QiNiuUploadInfo::fromJson);
}

} // namespace nubokit
