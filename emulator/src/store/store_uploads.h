#pragma once
// The upload side of the object stores: the authorisations the document service issues for an upload, the
// objects each store received, and what a commit may make of them. Authorisations are signed with a secret of
// this run and checked again when the store request arrives; a commit passes only for an object that the
// named store holds with the committed SHA-1 (or, for S3, MD5) and size. Every member guards itself.

#include "store/object_files.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator {

// What the next upload answers say regardless of the request, until the control interface resets them.
struct UploadSwitches {
    bool exist = false;    // "exist": true, whatever the stores hold
    std::string fname;     // non-empty: "exist_fname": true with this "fname"
    std::string objectKey; // non-empty: the Sx3 object key of every answer, in place of the one of the SHA-1
    std::string sx3Store;  // "sx3" or "bigsx3": the way of every Sx3 answer, whatever the size
};

// An object a store took whole: by a single PUT, a completed multipart upload, Qiniu's mkfile, an S3 PUT or
// the last jv block.
struct HeldObject {
    std::string store; // "sx3" (both Sx3 ways), "qn", "s3", "jv"
    std::string key;
    StoredBytes content;
};

class StoreUploads {
public:
    explicit StoreUploads(ObjectFiles& files);
    ObjectFiles& files() const { return files_; }

    void setSwitches(const UploadSwitches& switches);
    UploadSwitches switches() const;
    // Forgets the switches (the control interface's reset); objects and authorisations stay.
    void resetSwitches();

    // The signature of one store request: "SX3 <id>:<Base64 HMAC-SHA1>" over the method, content type, date
    // and the raw target.
    std::string signSx3(const std::string& method, const std::string& contentType, const std::string& date,
                        const std::string& target) const;
    // The Qiniu upload token of one upload key, and the key a token was issued for (nullopt when it was not).
    std::string qiniuToken(const std::string& key) const;
    std::optional<std::string> qiniuKeyOf(const std::string& token) const;

    // Multipart uploads: the id of a fresh one for the key, and the parts received, by number.
    std::string startMultipart(const std::string& key);
    std::optional<std::string> multipartKey(const std::string& uploadId) const;
    bool putPart(const std::string& uploadId, int number, const StoredBytes& part);
    // The parts joined in order, when `etags` names exactly parts 1..n with their quoted MD5 and the upload is
    // open.
    std::optional<StoredBytes> joinParts(const std::string& uploadId, const std::vector<std::string>& etags,
                                         std::string& why);
    void endMultipart(const std::string& uploadId);

    // Qiniu blocks: a context per block.
    std::string putBlock(const StoredBytes& block);
    std::optional<StoredBytes> block(const std::string& ctx) const;

    // jv plans, by file meta: the plain blocks' digests and sizes from "blockinfos", the key, and what came.
    struct JvPlan {
        std::string fileMeta;
        std::string secureKey;
        std::vector<QJsonObject> blocks; // {"sha1", "md5", "size"}
        std::vector<std::string> blockMetas;
        std::vector<std::string> commitMetas;
        std::map<size_t, StoredBytes> received; // plain bytes by block index
    };
    JvPlan makeJvPlan(const QJsonArray& blockinfos);
    std::optional<JvPlan> jvPlan(const std::string& fileMeta) const;
    void putJvBlock(const std::string& fileMeta, size_t index, const StoredBytes& plain);

    void hold(HeldObject object);
    // The object of the store whose SHA-1 (for "s3": MD5, any case) is `digest`.
    std::optional<HeldObject> held(const std::string& store, const std::string& digest) const;

    // The SHA-1s (and S3 keys) that upload answers were issued for: a commit of another is none of these
    // uploads'.
    void issue(const std::string& sha1);
    bool issued(const std::string& sha1) const;

    // Ids of committed files, counting up.
    long long nextFileId();

private:
    ObjectFiles& files_;
    mutable std::mutex mutex_;
    std::string secret_;
    std::string accessId_;
    UploadSwitches switches_;
    std::map<std::string, std::string> multipartKeys_;        // upload id -> object key
    std::map<std::string, std::map<int, StoredBytes>> parts_; // upload id -> part number -> bytes
    std::map<std::string, StoredBytes> blocks_;               // ctx -> bytes
    std::map<std::string, JvPlan> jvPlans_;                   // file meta -> plan
    std::vector<HeldObject> held_;
    std::set<std::string> issued_;
    long long nextFileId_ = 500001;
};

} // namespace emulator
