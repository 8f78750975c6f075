#ifndef NUBOKIT_MODEL_KWEL_BLOCKINFOS_H
#define NUBOKIT_MODEL_KWEL_BLOCKINFOS_H

#include <cstddef>
#include <memory>
#include <string>

class JsonQtValue;
// The block array and the whole-file digest; private to blockinfos.cpp.
class BlockInfosData;

namespace nubokit {

// The block digests of a local file, for an upload to the jv block store: one entry per 4 MiB block
// ({"sha1", "md5", "size"}, in file order) and the SHA-1 of the whole file. Built by parseFile on the
// calling thread; moved, never copied.
class BlockInfos {
public:
    // No data: answers an empty array and an empty digest.
    BlockInfos();
    // Takes ownership of `data`.
    explicit BlockInfos(BlockInfosData* data);
    BlockInfos(BlockInfos&& other) noexcept;
    // Hands the data over and leaves `other` empty; assigning an object to itself changes nothing.
    BlockInfos& operator=(BlockInfos&& other) noexcept;
    BlockInfos(const BlockInfos&) = delete;
    BlockInfos& operator=(const BlockInfos&) = delete;
    ~BlockInfos();

    // Reads the file once, front to back, in blocks of 4194304 bytes, feeding each block into its own
    // SHA-1 and MD5 and into the whole-file SHA-1. Throws NuboException when the file cannot be opened
    // or a read fails, rather than describing a shorter file than the one on disk.
    static BlockInfos parseFile(const std::string& path);

    // 40 lower-case hex digits, or the empty text when there is no data. Valid while this object keeps
    // its data.
    const std::string& getSha1() const;
    // The block array (the body member "blockinfos" of the block upload request), or an empty array when
    // there is no data. Valid while this object keeps its data.
    const JsonQtValue& getBlocks() const;

    void addBlock(const unsigned char* sha1, unsigned long sha1Length, const unsigned char* md5,
                  unsigned long md5Length, int size);
    void setSha1(const unsigned char* digest, unsigned long length);

    // The block reader's visitor; `context` is parseFile's pair of this object and the whole-file SHA-1.
    static void blocksVisitor(void* context, const unsigned char* data, size_t count);

    static constexpr size_t kBlockSize = 4194304;

private:
    BlockInfosData& data();

    std::unique_ptr<BlockInfosData> blockData;
};

} // namespace nubokit

#endif
