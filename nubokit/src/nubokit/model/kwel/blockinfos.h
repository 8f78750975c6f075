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
// ({"sha1", "md5", "size"}, in file order) and the SHA-1 of the whole file. Built by parseFile, which
// returns once its helper threads ended; moved, never copied.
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

    // Reads the file once, front to back, in blocks of 4194304 bytes: each block's SHA-1 and its MD5 on two
    // threads of their own, the whole file's SHA-1 on the calling thread, all from the same buffers (at most
    // two blocks in memory). Throws NuboException when the file cannot be opened or a read fails, rather than
    // describing a shorter file than the one on disk.
    static BlockInfos parseFile(const std::string& path);
    // The same for a file whose SHA-1 (40 hex digits) the caller took already: it stands as the whole-file
    // digest, and the pass spares itself that third digest.
    static BlockInfos parseFile(const std::string& path, const std::string& fileSha1);
    // The list of a file of at most one block from the whole file's SHA-1 and MD5 (hex), which are then its
    // block's too: one entry of `size` bytes, none for an empty file. Throws NuboException for a larger size.
    static BlockInfos fromOneBlockDigests(const std::string& sha1, const std::string& md5, long long size);

    // 40 lower-case hex digits, or the empty text when there is no data. Valid while this object keeps
    // its data.
    const std::string& getSha1() const;
    // The block array (the body member "blockinfos" of the block upload request), or an empty array when
    // there is no data. Valid while this object keeps its data.
    const JsonQtValue& getBlocks() const;

    void addBlock(const unsigned char* sha1, unsigned long sha1Length, const unsigned char* md5,
                  unsigned long md5Length, int size);
    void setSha1(const unsigned char* digest, unsigned long length);

    static constexpr size_t kBlockSize = 4194304;

private:
    static BlockInfos parse(const std::string& path, const std::string* fileSha1);
    void addBlockEntry(const std::string& sha1, const std::string& md5, long long size);
    BlockInfosData& data();

    std::unique_ptr<BlockInfosData> blockData;
};

} // namespace nubokit

#endif
