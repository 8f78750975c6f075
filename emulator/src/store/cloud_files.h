#pragma once
// The document service's file contents and the object stores that hold them. Tests add cloud files through the
// control interface; the download-information answers name a file's store, URL and SHA-1; the store roles
// serve the objects and take uploads. The bytes live in files (ObjectFiles); every member guards itself.

#include "store/object_files.h"

#include <QJsonArray>
#include <QJsonObject>

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

// The bucket of the cloud files kept in S3.
extern const char* const CLOUD_FILES_BUCKET;

// The size of every jv block but the last.
const size_t JV_BLOCK_SIZE = 4 * 1024 * 1024;

// Whether a store request's Date header (an HTTP date) lies within the stores' allowed clock skew of `now`.
bool withinStoreSkew(const std::string& date, std::time_t now);

struct CloudFile {
    std::string fileId;
    std::string groupId;
    std::string historyId; // empty for the current version
    std::string userId;    // the owner, whose drive page lists it; may be empty
    std::string name;
    std::time_t mtime = 0;
    std::string store;     // what the answers name: "sx3", "qn", "s3", "jv", or any text a test wants answered
    std::string objectKey; // where the store role keeps the bytes
    StoredBytes content;
    std::string sha1;      // the bytes' own SHA-1 unless the test gave another text
    std::string url;       // given by the test; else the object's URL at its store
    std::string secureKey; // the jv RC4 key, hex

    // The store role that serves the file: "qiniu" for "qn", "s3", "jv", and "sx3" for anything else.
    std::string role() const;
};

// Temporary S3 credentials for one upload, as the service issues them.
struct S3Credentials {
    std::string accessKey;
    std::string secretKey;
    std::string sessionToken;
    std::string bucket;
    std::string key;
    long long expires = 0;

    QJsonObject toJson() const;
};

class CloudFiles {
public:
    explicit CloudFiles(ObjectFiles& files) : files_(files) {}

    // {"fileid", "groupid"?, "historyid"?, "userid"?, "name"?, "mtime"?, "store", "bytes" | "bytesBase64",
    // "sha1"?, "url"?}; a file with the same ids is replaced. Its bytes go to its store role under a fresh key.
    std::optional<CloudFile> add(const QJsonObject& json, std::string& error);
    // The fixture's "cloudFiles", in the form above; "size" in place of the bytes stands for that many bytes of
    // the file's own, made once into `generatedFolder` and read from there by later runs (a demo's large file
    // is never part of the sources). Throws std::runtime_error naming the entry at fault.
    void load(const QJsonArray& fixtureFiles, const std::string& generatedFolder);
    // The current versions of a user's files, the newest first.
    std::vector<CloudFile> ofUser(const std::string& userId) const;
    // A file from its ids, store and content (a commit's): its object goes to its store role under a fresh key;
    // its SHA-1 is that of the content unless given.
    CloudFile put(CloudFile file);
    std::optional<CloudFile> find(const std::string& fileId, const std::string& historyId) const;
    // A history version by its own id.
    std::optional<CloudFile> findHistory(const std::string& historyId) const;
    std::optional<CloudFile> findByObjectKey(const std::string& objectKey) const;

    // The download URL of a file: the test's, else its object's at its store role, listening on its port in
    // `ports` (role -> port) (for jv the blocks' common prefix: block n is at "<url>/<n>").
    std::string url(const CloudFile& file, const std::map<std::string, int>& ports) const;
    // The answer of the v3 download-information requests: {"fileinfo": {"url", "sha1", "store"}}.
    QJsonObject downloadInformation(const CloudFile& file, const std::map<std::string, int>& ports) const;
    // The jv download plan of a file: "secure_key", "sha1" and "blocks" of 4 MiB with their URLs.
    QJsonObject jvDownloadPlan(const CloudFile& file, const std::map<std::string, int>& ports) const;

    // Objects by store role and key (for S3 the key is "<bucket>/<object key>").
    std::optional<StoredBytes> object(const std::string& role, const std::string& key) const;
    void putObject(const std::string& role, const std::string& key, const StoredBytes& content);
    ObjectFiles& files() const { return files_; }

    // Fresh credentials for one S3 upload into the cloud files' bucket; the key is made up when empty.
    S3Credentials issueS3Credentials(const std::string& key);
    std::optional<S3Credentials> s3Credentials(const std::string& accessKey) const;

private:
    ObjectFiles& files_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, CloudFile> cloudFiles_; // (file id, history id)
    std::map<std::pair<std::string, std::string>, StoredBytes> objects_;
    std::map<std::string, S3Credentials> credentials_;
};

// Each "/"-separated segment of an object key percent-encoded, the slashes kept.
std::string encodeObjectKey(const std::string& key);

// The host of a bucket at the emulated S3 endpoint, "<bucket>.s3.kwel.localhost".
std::string bucketHost(const std::string& bucket);

} // namespace emulator
