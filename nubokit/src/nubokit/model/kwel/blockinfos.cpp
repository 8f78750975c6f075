/*
 * Computes and holds the digests that describe a file block by block. The parse pass reads the
 * file once and lets visitors collect block digests into separate lists, which are joined by index
 * into one JSON array after the pass has ended. The data sits behind an owning pointer that may be
 * null: the getters then answer from a shared empty object, while the writing methods create data
 * of their own first.
 */
#include "nubokit/model/kwel/blockinfos.h"

#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"
#include "utils/fileutil.h"
#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

#include <vector>

class BlockInfosData {
public:
    // Makes the root an array before any entry arrives, so an object without blocks still answers
    // [] and addBlockEntry has something to append to.
    BlockInfosData() { blockArray.setArrayType(); }

    JsonQtDoc blockArray;
    std::string fileSha1;
};

namespace nubokit {

namespace {

// What an object without data answers. Built on first use, then only read, from any thread; never
// destroyed, since pool threads may read it while the process exits.
const BlockInfosData& emptyData()
{
    static const BlockInfosData* const empty = new BlockInfosData;
    return *empty;
}

} // namespace

BlockInfos::BlockInfos() = default;

BlockInfos::BlockInfos(BlockInfosData* data) : blockData(data)
{}

BlockInfos::BlockInfos(BlockInfos&& other) noexcept = default;

BlockInfos& BlockInfos::operator=(BlockInfos&& other) noexcept
{
    if (this != &other) {
        // Frees the data held so far, so references handed out by this object's getters end here.
        // Those taken from the other object stay good, because the data keeps its address and only
        // its owner changes.
        blockData = std::move(other.blockData);
    }
    return *this;
}

// Defined here and not in the header because unique_ptr needs the complete BlockInfosData to
// delete it.
BlockInfos::~BlockInfos() = default;

BlockInfos BlockInfos::parseFile(const std::string& path)
{
    return parse(path, nullptr);
}

BlockInfos BlockInfos::parseFile(const std::string& path, const std::string& fileSha1)
{
    return parse(path, &fileSha1);
}

BlockInfos BlockInfos::parse(const std::string& path, const std::string* knownFileSha1)
{
    // Each block's MD5, the slowest digest, and its SHA-1 run on threads of their own; the whole file's SHA-1
    // runs on the calling thread between its reads. The pass thus runs about as fast as MD5 alone.
    std::vector<std::string> sha1s;
    // Filled by the same visitor as the SHA-1 list, so these two grow in step. A file of 10000000
    // bytes gives 4194304, 4194304 and 1611392.
    std::vector<long long> sizes;
    std::vector<std::string> md5s;
    SHA1 fileSha1;
    const BlockVisitor blockSha1 = [&](size_t, const unsigned char* data, size_t count) {
        SHA1 digest;
        digest.update(data, count);
        sha1s.push_back(toHexString(digest.digest(), digest.digestSize()));
        sizes.push_back(static_cast<long long>(count));
    };
    // Writes to md5s alone. The two block visitors may run at the same time, and they need no lock
    // because they share no list; keep it so when adding another digest.
    const BlockVisitor blockMd5 = [&](size_t, const unsigned char* data, size_t count) {
        MD5 digest(data, count);
        md5s.push_back(toHexString(digest.digest(), digest.digestSize()));
    };
    // With a known digest, the block SHA-1 visitor takes the place of the whole-file one on the
    // calling thread, and MD5 is the one helper left. The lambdas capture local variables by
    // reference, which holds because the helpers have ended when the call returns.
    const bool read = knownFileSha1
        ? travelFileBlockContentAlongside(path, kBlockSize, blockSha1, {blockMd5})
        : travelFileBlockContentAlongside(
              path, kBlockSize, [&](size_t, const unsigned char* data, size_t count) { fileSha1.update(data, count); },
              {blockSha1, blockMd5});
    // Must come before the lists are joined: after a failed read they may cover just part of the
    // file or differ in length.
    if (!read) {
        throw NuboException("cannot read the file for its block digests: " + path);
    }
    BlockInfos result(new BlockInfosData);
    for (size_t i = 0; i < sha1s.size(); ++i) {
        result.addBlockEntry(sha1s[i], md5s[i], sizes[i]);
    }
    if (knownFileSha1) {
        // Stored exactly as passed, so getSha1 answers in lower-case hex only if the caller
        // supplied it that way.
        result.data().fileSha1 = *knownFileSha1;
    } else {
        result.setSha1(fileSha1.digest(), fileSha1.digestSize());
    }
    return result;
}

BlockInfos BlockInfos::fromOneBlockDigests(const std::string& sha1, const std::string& md5, long long size)
{
    // The limit itself is allowed: 4194304 passes, 4194305 throws. A larger file would need
    // digests per block, which the whole-file digests cannot supply.
    if (size < 0 || size > static_cast<long long>(kBlockSize)) {
        throw NuboException("a file of " + toString(size) + " bytes is not one block");
    }
    BlockInfos result(new BlockInfosData);
    // For size 0 the array stays empty, yet the SHA-1 given for the empty file is still recorded
    // below.
    if (size > 0) {
        result.addBlockEntry(sha1, md5, size);
    }
    result.data().fileSha1 = sha1;
    return result;
}

const std::string& BlockInfos::getSha1() const
{
    return blockData ? blockData->fileSha1 : emptyData().fileSha1;
}

const JsonQtValue& BlockInfos::getBlocks() const
{
    return blockData ? blockData->blockArray : emptyData().blockArray;
}

void BlockInfos::addBlock(const unsigned char* sha1, unsigned long sha1Length, const unsigned char* md5,
                          unsigned long md5Length, int size)
{
    addBlockEntry(toHexString(sha1, sha1Length), toHexString(md5, md5Length), size);
}

void BlockInfos::addBlockEntry(const std::string& sha1, const std::string& md5, long long size)
{
    JsonQtDoc& blocks = data().blockArray;
    JsonQtValue entry;
    entry.addMember("sha1", sha1, blocks.allocator());
    entry.addMember("md5", md5, blocks.allocator());
    // The narrowing keeps the value: parse and fromOneBlockDigests pass at most 4194304, and
    // addBlock starts from an int.
    JsonQtValue sizeValue(static_cast<int>(size));
    entry.addMember("size", sizeValue, blocks.allocator());
    blocks.append(entry, blocks.allocator());
}

void BlockInfos::setSha1(const unsigned char* digest, unsigned long length)
{
    data().fileSha1 = toHexString(digest, length);
}

// Creates the data on first write, so a default-built or moved-from object can be filled again,
// and the shared empty object is never the one written to.
BlockInfosData& BlockInfos::data()
{
    if (!blockData) {
        blockData.reset(new BlockInfosData);
    }
    return *blockData;
}

} // namespace nubokit
