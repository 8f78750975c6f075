/*
 * Keeps the state of uploads in memory between requests, while the bytes themselves stay in files
 * that the entries point to. Multipart parts, Qiniu blocks and jv plans are opened under a random
 * id, filled by later calls with that id, and read back as copies. Whole objects are then held for
 * a commit to look up by digest. One mutex guards all the changing state; the signing secret and
 * access id are fixed at construction, so signing takes no lock.
 */
#include "store/store_uploads.h"

#include "core/crypto.h"
#include "store/store_crypto.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace emulator {

// The file store is kept by reference and must outlive this object. The fresh secret means a token
// signed in another run does not verify here.
StoreUploads::StoreUploads(ObjectFiles& files)
    : files_(files), secret_(randomBytes(32)), accessId_("SX3EMU" + randomHex(6))
{}

void StoreUploads::setSwitches(const UploadSwitches& switches)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switches_ = switches;
}

UploadSwitches StoreUploads::switches() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_;
}

void StoreUploads::resetSwitches()
{
    // Takes no lock of its own: setSwitches locks the mutex, which is not recursive.
    setSwitches(UploadSwitches());
}

std::string StoreUploads::signSx3(const std::string& method, const std::string& contentType, const std::string& date,
                                  const std::string& target) const
{
    // The newlines separate the fields, so a checker must pass the same four strings, byte for
    // byte, to get the same signature.
    return "SX3 " + accessId_ + ":" +
        base64Encode(hmacSha1(secret_, method + "\n" + contentType + "\n" + date + "\n" + target));
}

std::string StoreUploads::qiniuToken(const std::string& key) const
{
    // The key travels inside the token as its last field, so no table of issued tokens is needed.
    // The "qiniu" line keeps this MAC's input apart from that of a request signature, which starts
    // with the method.
    const std::string policy = base64UrlEncode(key);
    return accessId_ + ":" + base64UrlEncode(hmacSha1(secret_, "qiniu\n" + policy)) + ":" + policy;
}

std::optional<std::string> StoreUploads::qiniuKeyOf(const std::string& token) const
{
    const size_t last = token.rfind(':');
    if (last == std::string::npos)
        return std::nullopt;
    const std::string policy = token.substr(last + 1);
    // Rebuilding the whole token from its policy checks the access id and the MAC in one
    // comparison; only then is the key decoded.
    if (!constantTimeEquals(token,
                            accessId_ + ":" + base64UrlEncode(hmacSha1(secret_, "qiniu\n" + policy)) + ":" + policy))
        return std::nullopt;
    return base64Decode(policy);
}

std::string StoreUploads::startMultipart(const std::string& key)
{
    const std::string uploadId = "mp-" + randomHex(12);
    std::lock_guard<std::mutex> lock(mutex_);
    multipartKeys_[uploadId] = key;
    // Creates an empty part list, by which putPart and joinParts recognise an open upload even
    // before its first part.
    parts_[uploadId];
    return uploadId;
}

std::optional<std::string> StoreUploads::multipartKey(const std::string& uploadId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = multipartKeys_.find(uploadId);
    if (found == multipartKeys_.end())
        return std::nullopt;
    return found->second;
}

bool StoreUploads::putPart(const std::string& uploadId, int number, const StoredBytes& part)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = parts_.find(uploadId);
    if (found == parts_.end())
        return false;
    // A part sent again under the same number replaces the earlier one.
    found->second[number] = part;
    return true;
}

std::optional<StoredBytes> StoreUploads::joinParts(const std::string& uploadId, const std::vector<std::string>& etags,
                                                   std::string& why)
{
    std::vector<StoredBytes> pieces;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = parts_.find(uploadId);
        if (found == parts_.end()) {
            why = "no such upload";
            return std::nullopt;
        }
        // Equal counts, together with finding each number from 1 up, rule out gaps and extra
        // parts. With parts 1 and 3 uploaded and two ETags listed, the counts agree but the loop
        // fails at part 2.
        if (etags.size() != found->second.size()) {
            why = "the list names " + std::to_string(etags.size()) + " parts, " + std::to_string(found->second.size()) +
                " were uploaded";
            return std::nullopt;
        }
        for (size_t i = 0; i < etags.size(); ++i) {
            auto part = found->second.find(static_cast<int>(i + 1));
            if (part == found->second.end() || etags[i] != "\"" + part->second.md5 + "\"") {
                why = "part " + std::to_string(i + 1) + " does not match its ETag";
                return std::nullopt;
            }
            // The entries are copied while locked, so a part replaced during the join does not
            // affect it. The upload stays open until endMultipart.
            pieces.push_back(part->second);
        }
    }
    // Outside the lock: the parts' files never change, and joining large ones takes a while.
    return files_.join(pieces);
}

void StoreUploads::endMultipart(const std::string& uploadId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    multipartKeys_.erase(uploadId);
    parts_.erase(uploadId);
}

std::string StoreUploads::putBlock(const StoredBytes& block)
{
    // Each call makes a new context, even for equal bytes.
    const std::string ctx = "ctx-" + randomHex(12);
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_[ctx] = block;
    return ctx;
}

std::optional<StoredBytes> StoreUploads::block(const std::string& ctx) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = blocks_.find(ctx);
    if (found == blocks_.end())
        return std::nullopt;
    return found->second;
}

StoreUploads::JvPlan StoreUploads::makeJvPlan(const QJsonArray& blockinfos)
{
    JvPlan plan;
    plan.fileMeta = "fm-" + randomHex(12);
    plan.secureKey = randomHex(16);
    for (const auto& element : blockinfos) {
        // Index i means the same block in all three lists. An element that is not an object
        // becomes an empty one, which keeps them aligned.
        plan.blocks.push_back(element.toObject());
        plan.blockMetas.push_back("bm-" + randomHex(8));
        plan.commitMetas.push_back("cm-" + randomHex(8));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    jvPlans_[plan.fileMeta] = plan;
    return plan;
}

std::optional<StoreUploads::JvPlan> StoreUploads::jvPlan(const std::string& fileMeta) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = jvPlans_.find(fileMeta);
    if (found == jvPlans_.end())
        return std::nullopt;
    // The caller gets a snapshot, and must ask again to see blocks that putJvBlock records later.
    return found->second;
}

void StoreUploads::putJvBlock(const std::string& fileMeta, size_t index, const StoredBytes& plain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = jvPlans_.find(fileMeta);
    // A block for an unknown plan is dropped silently, and a repeated index replaces the earlier
    // block.
    if (found != jvPlans_.end())
        found->second.received[index] = plain;
}

void StoreUploads::hold(HeldObject object)
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_.push_back(std::move(object));
}

std::optional<HeldObject> StoreUploads::held(const std::string& store, const std::string& digest) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Searches from the newest, so when the same content was stored under two keys, the later key
    // is returned. Size is not compared here.
    for (auto object = held_.rbegin(); object != held_.rend(); ++object)
        if (object->store == store &&
            (store == "s3" ? equalsIgnoreCase(object->content.md5, digest) : object->content.sha1 == digest))
            return *object;
    return std::nullopt;
}

void StoreUploads::issue(const std::string& sha1)
{
    std::lock_guard<std::mutex> lock(mutex_);
    issued_.insert(sha1);
}

bool StoreUploads::issued(const std::string& sha1) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return issued_.count(sha1) != 0;
}

long long StoreUploads::nextFileId()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Hands out the value before the increment: 500001 first, then 500002. The lock keeps
    // concurrent commits from sharing an id.
    return nextFileId_++;
}

} // namespace emulator
