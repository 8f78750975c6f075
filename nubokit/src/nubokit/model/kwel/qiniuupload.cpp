/*
 * Converts the JSON of a Qiniu block upload into records and gathers the block contexts. The
 * authorisation is read leniently, while the store's answers require their keys, apart from a
 * block's offset.
 */
#include "nubokit/model/kwel/qiniuupload.h"

#include "json/jsonutil.h"

#include <utility>

namespace nubokit {

QiNiuUploadInfo QiNiuUploadInfo::fromJson(const JsonQtValue& value)
{
    QiNiuUploadInfo info;
    info.token = optString(value, "token");
    info.upload_url = optString(value, "upload_url");
    info.expires = optInt64(value, "expires", 0);
    return info;
}

QiNiuUploadResult QiNiuUploadResult::fromJson(const JsonQtValue& value)
{
    QiNiuUploadResult info;
    info.hash = getString(value, "hash");
    info.sha1 = getString(value, "sha1");
    return info;
}

CreateBlockResponse CreateBlockResponse::fromJson(const JsonQtValue& value)
{
    CreateBlockResponse info;
    info.ctx = getString(value, "ctx");
    info.host = getString(value, "host");
    // Read as 64 bits because an unsigned CRC-32 can reach 4294967295, beyond a signed 32-bit int.
    info.crc32 = getInt64(value, "crc32");
    info.checksum = getString(value, "checksum");
    info.offset = optInt(value, "offset", 0);
    return info;
}

void QiNiuUploadState::addCtxs(std::string ctx)
{
    ctxs.push_back(std::move(ctx));
}

std::string QiNiuUploadState::getCtxs() const
{
    std::string joined;
    for (const std::string& each : ctxs) {
        joined += each;
        joined += ',';
    }
    // Contexts "a" and "b" leave "a,b," here, and dropping the last character gives "a,b". With no
    // contexts the string is empty, and pop_back on it would be undefined behaviour.
    if (!joined.empty()) {
        joined.pop_back();
    }
    return joined;
}

} // namespace nubokit
