#ifndef NUBOKIT_MODEL_KWEL_QINIUUPLOAD_H
#define NUBOKIT_MODEL_KWEL_QINIUUPLOAD_H

// The records of a block upload to the Qiniu store.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The upload authorisation the service issues for Qiniu. Every key is optional; never fails.
struct QiNiuUploadInfo {
    static QiNiuUploadInfo fromJson(const JsonQtValue& value);

    std::string token;
    std::string upload_url;
    long long expires = 0;
};

// The store's answer to the request that makes the file from its blocks.
struct QiNiuUploadResult {
    static QiNiuUploadResult fromJson(const JsonQtValue& value);

    std::string hash;
    std::string sha1;
};

// The store's answer to the creation of one block.
struct CreateBlockResponse {
    static CreateBlockResponse fromJson(const JsonQtValue& value);

    std::string ctx;
    std::string host;
    // The store's CRC-32 of the block; every unsigned 32-bit value is kept whole.
    long long crc32 = 0;
    std::string checksum;
    int offset = 0;
};

// The progress of one upload, kept by the store client between attempts so that an upload can resume.
struct QiNiuUploadState {
    void addCtxs(std::string ctx);
    // The contexts joined with ",", as the final request wants them; empty contexts are kept.
    std::string getCtxs() const;

    // Bytes of the file already uploaded: where the next block starts.
    long long offset = 0;
    std::string ctx;
    // Address of the next block request.
    std::string host;
    std::vector<std::string> ctxs;
};

} // namespace nubokit

#endif
