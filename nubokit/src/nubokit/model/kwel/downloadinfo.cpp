/*
 * Reads the download answers of several object stores. The store-specific records demand their
 * keys and differ mainly in whether they look inside "fileinfo" or at the given object.
 * UnivDownloadInfo defers that choice: it records the store's name and keeps the object as text,
 * and a getter later runs the matching store reader over that text.
 */
#include "nubokit/model/kwel/downloadinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

DownloadInfo DownloadInfo::fromJsonObject(const JsonQtValue& reply)
{
    // Here the wrapper is demanded, unlike in the readers below that fall back to the reply
    // itself.
    const JsonQtValue file = get(reply, "fileinfo");
    DownloadInfo info;
    info.url = getString(file, "url");
    info.sha1 = getString(file, "sha1");
    info.store = getString(file, "store");
    return info;
}

JVDownloadInfo JVDownloadInfo::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue file = memberOrSelf(reply, "fileinfo");
    JVDownloadInfo info;
    info.url = getString(file, "url");
    info.sha1 = getString(file, "sha1");
    return info;
}

SX3DownloadInfo SX3DownloadInfo::fromJsonObject(const JsonQtValue& object)
{
    SX3DownloadInfo info;
    info.url = getString(object, "url");
    info.sha1 = getString(object, "sha1");
    return info;
}

S3DownloadInfo S3DownloadInfo::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue file = memberOrSelf(reply, "fileinfo");
    S3DownloadInfo info;
    info.url = getString(file, "url");
    // This record carries an MD5 where the others carry a SHA-1, so code that checks the
    // downloaded file must pick the digest by store.
    info.md5 = getString(file, "md5");
    return info;
}

QiNiuDownloadInfo QiNiuDownloadInfo::fromJsonObject(const JsonQtValue& object)
{
    QiNiuDownloadInfo info;
    info.url = getString(object, "url");
    info.sha1 = getString(object, "sha1");
    return info;
}

JVDownloadBlockInfo JVDownloadBlockInfo::fromJsonObject(const JsonQtValue& block)
{
    JVDownloadBlockInfo info;
    info.sha1 = getString(block, "sha1");
    info.size = getInt64(block, "size");
    getStrArray(block, "urls", info.urls);
    return info;
}

JVDownloadBlocksInfo JVDownloadBlocksInfo::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue file = memberOrSelf(reply, "fileinfo");
    JVDownloadBlocksInfo info;
    // Being read first, the block list is what a failure names when the key and digest are missing
    // too.
    getObjArray(file, "blocks", info.blocks);
    info.secure_key = getString(file, "secure_key");
    info.sha1 = getString(file, "sha1");
    return info;
}

UnivDownloadInfo UnivDownloadInfo::fromJsonObject(const JsonQtValue& reply, const std::string& defaultStore)
{
    const JsonQtValue file = get(reply, "fileinfo");
    // A store named by the reply wins over the default: with "s3" in the object and "jv" as
    // default, the result is "s3". An empty string is not null, so it also counts as named.
    if (!opt(file, "store").isNull()) {
        return fromJsonObject(file);
    }
    UnivDownloadInfo info;
    info.store = defaultStore;
    // Keeps the inner object without its wrapper, the form the Sx3 and Qiniu readers need. The
    // default store is not added to the text; it lives in the store field alone.
    info.fileinfo = file.serialize();
    // May stay empty: a block plan, for example, lists its URLs per block.
    info.url = optString(file, "url");
    return info;
}

UnivDownloadInfo UnivDownloadInfo::fromJsonObject(const JsonQtValue& object)
{
    UnivDownloadInfo info;
    info.fileinfo = object.serialize();
    info.store = getString(object, "store");
    info.url = optString(object, "url");
    return info;
}

// The kept text has normally lost its "fileinfo" wrapper, so this reader and the S3 one use their
// fallback to the object itself. None of the getters looks at the store field, so the caller must
// choose the getter by it.
JVDownloadBlocksInfo UnivDownloadInfo::getJVDownloadLBlocksInfo() const
{
    return readKeptJson(fileinfo, JVDownloadBlocksInfo::fromJsonObject);
}

QiNiuDownloadInfo UnivDownloadInfo::getQiNiuDownloadInfo() const
{
    return readKeptJson(fileinfo, QiNiuDownloadInfo::fromJsonObject);
}

S3DownloadInfo UnivDownloadInfo::getS3DownloadInfo() const
{
    return readKeptJson(fileinfo, S3DownloadInfo::fromJsonObject);
}

SX3DownloadInfo UnivDownloadInfo::getSX3DownloadInfo() const
{
    return readKeptJson(fileinfo, SX3DownloadInfo::fromJsonObject);
}

} // namespace nubokit
