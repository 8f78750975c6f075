#ifndef NUBOKIT_MODEL_KWEL_DOWNLOADINFO_H
#define NUBOKIT_MODEL_KWEL_DOWNLOADINFO_H

// Download authorisations: where a cloud file lies and what its object store needs to hand it out.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The v3 download answer: every key inside the required object "fileinfo".
struct DownloadInfo {
    static DownloadInfo fromJsonObject(const JsonQtValue& reply);

    std::string url;
    std::string sha1;
    std::string store;
};

// Whole-file download from the jv store; keys inside "fileinfo" when present and not null.
struct JVDownloadInfo {
    static JVDownloadInfo fromJsonObject(const JsonQtValue& reply);

    std::string url;
    std::string sha1;
};

// Sx3 download; keys of the given object itself.
struct SX3DownloadInfo {
    static SX3DownloadInfo fromJsonObject(const JsonQtValue& object);

    std::string url;
    std::string sha1;
};

// S3 download; keys inside "fileinfo" when present and not null.
struct S3DownloadInfo {
    static S3DownloadInfo fromJsonObject(const JsonQtValue& reply);

    std::string url;
    std::string md5;
};

// Qiniu download; keys of the given object itself.
struct QiNiuDownloadInfo {
    static QiNiuDownloadInfo fromJsonObject(const JsonQtValue& object);

    std::string url;
    std::string sha1;
};

// One block of the jv store's download plan.
struct JVDownloadBlockInfo {
    static JVDownloadBlockInfo fromJsonObject(const JsonQtValue& block);

    std::string sha1;
    long long size = 0;
    std::vector<std::string> urls;
};

// The jv store's block download plan; keys inside "fileinfo" when present and not null.
struct JVDownloadBlocksInfo {
    // Reads "blocks" first, then "secure_key" and "sha1".
    static JVDownloadBlocksInfo fromJsonObject(const JsonQtValue& reply);

    std::string secure_key;
    std::string sha1;
    std::vector<JVDownloadBlockInfo> blocks;
};

// The universal download answer: the store's name, an optional URL and the whole store-specific object as
// compact JSON text, which the getters read again, on every call, as the record of the named store.
struct UnivDownloadInfo {
    // Reads the required object "fileinfo" of `reply`; when it names no store (missing or null "store"),
    // `defaultStore` is recorded.
    static UnivDownloadInfo fromJsonObject(const JsonQtValue& reply, const std::string& defaultStore);
    // Reads the store-specific object itself; "store" is required.
    static UnivDownloadInfo fromJsonObject(const JsonQtValue& object);

    // Each getter throws NuboException (code 0) with the reader's message when the kept text does not
    // read as that record.
    JVDownloadBlocksInfo getJVDownloadLBlocksInfo() const;
    QiNiuDownloadInfo getQiNiuDownloadInfo() const;
    S3DownloadInfo getS3DownloadInfo() const;
    SX3DownloadInfo getSX3DownloadInfo() const;

    std::string store;
    std::string url;
    std::string fileinfo;
};

} // namespace nubokit

#endif
