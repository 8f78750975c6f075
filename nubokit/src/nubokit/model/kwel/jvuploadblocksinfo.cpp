/*
 * Decodes an upload reply that has one of two shapes, told apart by "stoid".
 */
#include "nubokit/model/kwel/jvuploadblocksinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

JVUploadBlockInfo JVUploadBlockInfo::fromJsonObject(const JsonQtValue& element)
{
    JVUploadBlockInfo info;
    info.block_meta = optString(element, "block_meta");
    info.commit_meta = optString(element, "commit_meta");
    // Required, unlike the two texts, so a block of unknown state makes the plan fail instead of
    // passing as not yet stored.
    info.is_existed = getInt64(element, "is_existed");
    return info;
}

JVUploadBlocksInfo JVUploadBlocksInfo::fromJsonObject(const JsonQtValue& reply)
{
    JVUploadBlocksInfo info;
    // A null "stoid" counts as absent and leads on to the plan.
    if (!opt(reply, "stoid").isNull()) {
        info.stoid = getString(reply, "stoid");
        return info;
    }
    info.file_meta = getString(reply, "file_meta");
    info.secure_key = getString(reply, "secure_key");
    getStrArray(reply, "node_urls", info.node_urls);
    getObjArray(reply, "block_metas", info.block_metas);
    return info;
}

} // namespace nubokit
