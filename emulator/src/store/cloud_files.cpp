/*
 * Registers cloud files, makes their bytes available as objects under a store role and key, and
 * builds the URLs and download plans that point to them. Files come in through load or add, or
 * directly through put, where these paths meet: it gives the file a random object key, registers
 * the object and then the file. Lookups return copies, so a caller's CloudFile does not follow
 * later replacements. The three maps share one mutex that is not recursive, so a method holding it
 * must not call another that locks. The ObjectFiles passed in must be open before add is used.
 */
#include "store/cloud_files.h"

#include "core/crypto.h"
#include "core/replies.h"
#include "core/roles.h"
#include "core/signature.h"

#include "core/user_store.h"

#include <QJsonArray>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace emulator {

const char* const CLOUD_FILES_BUCKET = "kwel-files";

namespace {

// Applies in both directions and includes the limit itself: a date 900 seconds off passes, one 901
// seconds off does not.
const long long ALLOWED_SKEW_SECONDS = 15 * 60;

// Throws std::out_of_range when `ports` has no entry for the role.
std::string portOf(const std::map<std::string, int>& ports, const std::string& role)
{
    return std::to_string(ports.at(role));
}

} // namespace

std::string CloudFile::role() const
{
    // Only the routing falls back to "sx3"; `store` keeps its own text, which the download answers
    // repeat.
    if (store == "qn")
        return "qiniu";
    if (store == "s3" || store == "jv")
        return store;
    return "sx3";
}

QJsonObject S3Credentials::toJson() const
{
    return QJsonObject{{"accesskey", qs(accessKey)},
                       {"secretkey", qs(secretKey)},
                       {"sessiontoken", qs(sessionToken)},
                       {"bucket", qs(bucket)},
                       {"expires", static_cast<double>(expires)},
                       {"key", qs(key)}};
}

// Splits at each slash and encodes the parts alone, so "files/a b/c" is encoded as "files", "a b"
// and "c" and joined again. Encoding the key in one go could escape the slashes as well.
std::string encodeObjectKey(const std::string& key)
{
    std::string encoded;
    size_t start = 0;
    for (;;) {
        size_t end = key.find('/', start);
        encoded += percentEncode(key.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return encoded;
        encoded += '/';
        // After a trailing slash `start` equals the key's length, which substr accepts: the last
        // segment is then empty and the slash is kept.
        start = end + 1;
    }
}

std::string bucketHost(const std::string& bucket)
{
    return bucket + "." + findRole("s3")->host;
}

namespace {

// What a cloud file's JSON form says of it, but its bytes; nullopt with `error` set when it lacks a member.
std::optional<CloudFile> describedFile(const QJsonObject& json, std::string& error)
{
    CloudFile file;
    file.fileId = json.value("fileid").toString().toStdString();
    file.groupId = json.value("groupid").toString().toStdString();
    file.historyId = json.value("historyid").toString().toStdString();
    file.userId = memberText(json, "userid");
    file.name = json.value("name").toString().toStdString();
    // Seconds since the epoch; a missing or non-numeric "mtime" makes the file as new as the
    // moment of loading.
    file.mtime = static_cast<std::time_t>(json.value("mtime").toDouble(static_cast<double>(std::time(nullptr))));
    file.store = json.value("store").toString().toStdString();
    file.sha1 = json.value("sha1").toString().toStdString();
    file.url = json.value("url").toString().toStdString();
    // The id may not be empty, but "store" only has to be a string: an empty one passes and is
    // served by the "sx3" role.
    if (file.fileId.empty() || !json.value("store").isString()) {
        error = "a cloud file needs \"fileid\" and \"store\"";
        return std::nullopt;
    }
    return file;
}

// Bytes that look like nothing in particular, the same for the same name on every run.
void writeGenerated(const std::string& path, long long size, const std::string& seed)
{
    // The bytes grow under another name and are renamed when complete, so load, which only tests
    // whether the final path exists, does not take up a half-written file. A leftover from an
    // interrupted run is truncated by the next.
    std::string temporary = path + ".partial";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // The seed alone determines the stream, not the size, so a shorter file is a prefix of a
    // longer one with the same seed. Reading the name as unsigned char gives the same result
    // whether or not plain char is signed.
    for (unsigned char c : seed)
        state = (state ^ c) * 0x100000001B3ULL;
    std::string piece(1024 * 1024, '\0');
    // A failed write ends the loop through `out`, and the check after close reports it. `state`
    // runs on between pieces, so they do not repeat one another.
    for (long long written = 0; written < size && out;) {
        for (size_t i = 0; i + 8 <= piece.size(); i += 8) {
            // xorshift64*
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            const std::uint64_t value = state * 0x2545F4914F6CDD1DULL;
            std::memcpy(&piece[i], &value, 8);
        }
        // The last piece is cut to fit: 2.5 MiB is written as 1, 1 and 0.5 MiB. A size of 0 skips
        // the loop and leaves an empty file.
        const long long count = std::min<long long>(size - written, static_cast<long long>(piece.size()));
        out.write(piece.data(), count);
        written += count;
    }
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

// Entries are registered one by one, so when a faulty entry throws, those before it stay
// registered.
void CloudFiles::load(const QJsonArray& fixtureFiles, const std::string& generatedFolder)
{
    for (qsizetype index = 0; index < fixtureFiles.size(); ++index) {
        const QJsonObject json = fixtureFiles.at(index).toObject();
        const std::string entry = "cloudFiles[" + std::to_string(index) + "]: ";
        std::string error;
        if (!json.contains("size")) {
            if (!add(json, error))
                throw std::runtime_error(entry + error);
            continue;
        }
        auto file = describedFile(json, error);
        if (!file)
            throw std::runtime_error(entry + error);
        // The default of -1 sends a missing number into the same error as a negative one.
        const double size = json.value("size").toDouble(-1);
        // The id becomes part of a file name below, so slashes and dots are not allowed in it.
        const bool plainId =
            file->fileId.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_") ==
            std::string::npos;
        if (size < 0 || size > 16.0 * 1024 * 1024 * 1024 || std::floor(size) != size || !plainId)
            throw std::runtime_error(entry + "\"size\" is a number of bytes, for a \"fileid\" of letters and digits");
        ::mkdir(generatedFolder.c_str(), 0700);
        // The size is part of the name, so a changed size in the fixture leads to a new file
        // instead of reusing one of the wrong length: id "demo" with 1000 bytes becomes
        // "demo-1000".
        const std::string path =
            generatedFolder + "/" + file->fileId + "-" + std::to_string(static_cast<long long>(size));
        struct stat existing {};
        if (::stat(path.c_str(), &existing) != 0)
            writeGenerated(path, static_cast<long long>(size), file->fileId);
        // Describes the file where it lies instead of copying it into the ObjectFiles folder,
        // which is deleted at the end of a run. The digests are computed again on each load, which
        // means reading the whole file.
        file->content = ObjectFiles::describe(path);
        put(std::move(*file));
    }
}

std::vector<CloudFile> CloudFiles::ofUser(const std::string& userId) const
{
    std::vector<CloudFile> owned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The test for an empty id keeps files without an owner from being listed for an empty
        // user.
        for (const auto& [ids, file] : cloudFiles_)
            if (!userId.empty() && file.userId == userId && file.historyId.empty())
                owned.push_back(file);
    }
    // Works on copies, after the lock is released. Files with equal times keep the map's order, by
    // file id.
    std::stable_sort(owned.begin(), owned.end(),
                     [](const CloudFile& a, const CloudFile& b) { return a.mtime > b.mtime; });
    return owned;
}

std::optional<CloudFile> CloudFiles::add(const QJsonObject& json, std::string& error)
{
    auto file = describedFile(json, error);
    if (!file)
        return std::nullopt;
    std::string bytes;
    // "bytesBase64" wins when both members are present. With neither, the file is registered with
    // empty content.
    if (json.contains("bytesBase64")) {
        auto decoded = base64Decode(json.value("bytesBase64").toString().toStdString());
        if (!decoded) {
            error = "\"bytesBase64\" is not Base64";
            return std::nullopt;
        }
        bytes = *decoded;
    } else {
        bytes = json.value("bytes").toString().toStdString();
    }
    file->content = files_.write(bytes);
    return put(std::move(*file));
}

CloudFile CloudFiles::put(CloudFile file)
{
    if (file.sha1.empty())
        file.sha1 = file.content.sha1;
    // A new random part each time means that replacing a file does not overwrite its former
    // object, which stays available under the old key.
    file.objectKey = "files/" + randomHex(8) + "/" + file.fileId;
    file.secureKey = randomHex(16);
    std::string role = file.role();
    // Must come before the lock below, because putObject takes the same mutex. It also means that
    // a file which can be found already has its object. Only the S3 object is filed with the
    // bucket in front; `objectKey` itself stays without it.
    putObject(role, role == "s3" ? std::string(CLOUD_FILES_BUCKET) + "/" + file.objectKey : file.objectKey,
              file.content);
    std::lock_guard<std::mutex> lock(mutex_);
    cloudFiles_[{file.fileId, file.historyId}] = file;
    return file;
}

std::optional<CloudFile> CloudFiles::findHistory(const std::string& historyId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The history id is the second half of the map key, so this has to scan. An empty id is
    // refused, since it would match the current version of some file.
    for (const auto& entry : cloudFiles_)
        if (!historyId.empty() && entry.first.second == historyId)
            return entry.second;
    return std::nullopt;
}

std::optional<CloudFile> CloudFiles::find(const std::string& fileId, const std::string& historyId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty `historyId` selects the current version.
    auto found = cloudFiles_.find({fileId, historyId});
    if (found == cloudFiles_.end())
        return std::nullopt;
    return found->second;
}

std::optional<CloudFile> CloudFiles::findByObjectKey(const std::string& objectKey) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Knows only the keys of files now registered: after a replacement the old key finds no file
    // here, though object() still returns its bytes.
    for (const auto& entry : cloudFiles_)
        if (entry.second.objectKey == objectKey)
            return entry.second;
    return std::nullopt;
}

std::string CloudFiles::url(const CloudFile& file, const std::map<std::string, int>& ports) const
{
    if (!file.url.empty())
        return file.url;
    std::string role = file.role();
    // The bucket is in the host name, so the path holds the object key alone.
    if (role == "s3")
        return "https://" + bucketHost(CLOUD_FILES_BUCKET) + ":" + portOf(ports, "s3") + "/" +
            encodeObjectKey(file.objectKey);
    if (role == "jv")
        return roleUrl(role, ports) + "/blocks/" + encodeObjectKey(file.objectKey);
    return roleUrl(role, ports) + "/o/" + encodeObjectKey(file.objectKey);
}

QJsonObject CloudFiles::downloadInformation(const CloudFile& file, const std::map<std::string, int>& ports) const
{
    return QJsonObject{
        {"fileinfo", QJsonObject{{"url", qs(url(file, ports))}, {"sha1", qs(file.sha1)}, {"store", qs(file.store)}}}};
}

QJsonObject CloudFiles::jvDownloadPlan(const CloudFile& file, const std::map<std::string, int>& ports) const
{
    QJsonArray blocks;
    const long long blockSize = static_cast<long long>(JV_BLOCK_SIZE);
    // A file of 10 MiB gives blocks 0, 1 and 2 of 4, 4 and 2 MiB; an empty file gives none. Every
    // block is read from disk for its SHA-1, so the cost grows with the file's size.
    for (long long offset = 0, index = 0; offset < file.content.size; offset += blockSize, ++index) {
        const std::string block = ObjectFiles::read(file.content, offset, blockSize);
        std::string blockUrl = url(file, ports) + "/" + std::to_string(index);
        blocks.append(QJsonObject{{"sha1", qs(sha1Hex(block))},
                                  {"size", static_cast<double>(block.size())},
                                  {"urls", QJsonArray{qs(blockUrl)}}});
    }
    // This "sha1" may be a text the test supplied, whereas the blocks' hashes come from the stored
    // bytes.
    return QJsonObject{{"secure_key", qs(file.secureKey)}, {"sha1", qs(file.sha1)}, {"blocks", blocks}};
}

std::optional<StoredBytes> CloudFiles::object(const std::string& role, const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find({role, key});
    if (found == objects_.end())
        return std::nullopt;
    return found->second;
}

void CloudFiles::putObject(const std::string& role, const std::string& key, const StoredBytes& content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    objects_[{role, key}] = content;
}

S3Credentials CloudFiles::issueS3Credentials(const std::string& key)
{
    S3Credentials credentials;
    credentials.accessKey = "AKEMU" + randomHex(8);
    credentials.secretKey = base64Encode(randomBytes(30));
    credentials.sessionToken = base64Encode(randomBytes(48));
    credentials.bucket = CLOUD_FILES_BUCKET;
    credentials.key = key.empty() ? "uploads/" + randomHex(8) : key;
    credentials.expires = static_cast<long long>(std::time(nullptr)) + 3600;
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored under the access key, by which s3Credentials finds them again; `expires`, an hour
    // ahead, plays no part in that lookup.
    credentials_[credentials.accessKey] = credentials;
    return credentials;
}

std::optional<S3Credentials> CloudFiles::s3Credentials(const std::string& accessKey) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = credentials_.find(accessKey);
    if (found == credentials_.end())
        return std::nullopt;
    return found->second;
}

bool withinStoreSkew(const std::string& date, std::time_t now)
{
    const std::optional<std::time_t> sent = parseHttpDate(date);
    // A date that does not parse counts as outside the limit.
    return sent && std::llabs(static_cast<long long>(now - *sent)) <= ALLOWED_SKEW_SECONDS;
}

} // namespace emulator
