/*
 * Picks the digests to take in the writer's first read of the file.
 */
#include "nubokit/file/uploaddigests.h"

#include "nubokit/model/kwel/blockinfos.h"
#include "nubokit/store/storetype.h"
#include "utils/fileutil.h"

#include <algorithm>

namespace nubokit {

UploadDigests takeUploadDigests(const std::string& path, long long size, const std::vector<std::string>& stores)
{
    UploadDigests digests;
    const bool s3Road = std::find(stores.begin(), stores.end(), StoreType::AMAZON_S3) != stores.end();
    // Without S3, a file of exactly one block gets both digests; one byte more gets only the
    // SHA-1.
    if (s3Road || size <= static_cast<long long>(BlockInfos::kBlockSize)) {
        getFileSHA1AndMD5(path, digests.sha1, digests.md5);
    } else {
        digests.sha1 = getFileSHA1(path);
    }
    return digests;
}

} // namespace nubokit
