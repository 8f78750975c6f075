#include "nubokit/model/kwel/blockinfos.h"

#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"
#include "utils/fileutil.h"
#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

class BlockInfosData {
public:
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

struct ParseContext {
    BlockInfos* blocks;
    SHA1* fileSha1;
};

} // namespace

BlockInfos::BlockInfos() = default;

BlockInfos::BlockInfos(BlockInfosData* data) : blockData(data)
{}

BlockInfos::BlockInfos(BlockInfos&& other) noexcept = default;

BlockInfos& BlockInfos::operator=(BlockInfos&& other) noexcept
{
    if (this != &other) {
        blockData = std::move(other.blockData);
    }
    return *this;
}

BlockInfos::~BlockInfos() = default;

BlockInfos BlockInfos::parseFile(const std::string& path)
{
    BlockInfos result(new BlockInfosData);
    SHA1 fileSha1;
    ParseContext context{&result, &fileSha1};
    if (!travelFileBlockContent(path, kBlockSize, blocksVisitor, &context)) {
        throw NuboException("cannot read the file for its block digests: " + path);
    }
    result.setSha1(fileSha1.digest(), fileSha1.digestSize());
    return result;
}

void BlockInfos::blocksVisitor(void* context, const unsigned char* data, size_t count)
{
    ParseContext* parse = static_cast<ParseContext*>(context);
    SHA1 blockSha1;
    blockSha1.update(data, count);
    MD5 blockMd5(data, count);
    parse->blocks->addBlock(blockSha1.digest(), blockSha1.digestSize(), blockMd5.digest(), blockMd5.digestSize(),
                            static_cast<int>(count));
    parse->fileSha1->update(data, count);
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
    JsonQtDoc& blocks = data().blockArray;
    JsonQtValue entry;
    entry.addMember("sha1", toHexString(sha1, sha1Length), blocks.allocator());
    entry.addMember("md5", toHexString(md5, md5Length), blocks.allocator());
    JsonQtValue sizeValue(size);
    entry.addMember("size", sizeValue, blocks.allocator());
    blocks.append(entry, blocks.allocator());
}

void BlockInfos::setSha1(const unsigned char* digest, unsigned long length)
{
    data().fileSha1 = toHexString(digest, length);
}

BlockInfosData& BlockInfos::data()
{
    if (!blockData) {
        blockData.reset(new BlockInfosData);
    }
    return *blockData;
}

} // namespace nubokit
