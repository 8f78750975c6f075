#ifndef NUBOKIT_MODEL_KWEL_JVUPLOADBLOCKSINFO_H
#define NUBOKIT_MODEL_KWEL_JVUPLOADBLOCKSINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One block of the jv store's upload plan.
struct JVUploadBlockInfo {
    static JVUploadBlockInfo fromJsonObject(const JsonQtValue& element);

    std::string block_meta;
    std::string commit_meta;
    // Nonzero when the store already holds the block.
    long long is_existed = 0;
};

// The service's answer to a jv block upload request: either the id of an object the store already holds
// (`stoid`, and nothing else is read), or the plan of the upload with one entry per block.
struct JVUploadBlocksInfo {
    static JVUploadBlocksInfo fromJsonObject(const JsonQtValue& reply);

    std::string stoid;
    std::string file_meta;
    // Key for the block contents, issued by the service.
    std::string secure_key;
    std::vector<std::string> node_urls;
    std::vector<JVUploadBlockInfo> block_metas;
};

} // namespace nubokit

#endif
