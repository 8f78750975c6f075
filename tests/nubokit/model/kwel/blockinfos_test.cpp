/*
 * Checks that BlockInfos describes a file as a list of blocks, each with SHA-1, MD5 and size, plus
 * the SHA-1 of the whole file. The expected digests come from outside the library: split cuts the
 * file and sha1sum and md5sum hash the pieces. Other tests cover unreadable paths, the exact JSON
 * of an entry, moving between objects, and filling an object by hand with addBlock and setSha1.
 */
#include "nubokit/model/kwel/blockinfos.h"

#include "exception/nuboexception.h"
#include "json/jsonqtvalue.h"
#include "json/jsonutil.h"
#include "utils/fileutil.h"

#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>

using nubokit::BlockInfos;
using testsupport::randomBytes;
using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// The lines of `command`'s output, each cut to its first word (the digest of a *sum line).
std::vector<std::string> digestsOf(const std::string& command)
{
    const testsupport::ShellResult result = runShell(command);
    EXPECT_EQ(0, result.exitCode) << command;
    std::vector<std::string> digests;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // If a line has no space, find returns npos and substr keeps the whole line.
        digests.push_back(line.substr(0, line.find(' ')));
    }
    return digests;
}

struct Block {
    std::string sha1;
    std::string md5;
    long long size;
};

// Turns the JSON entries into plain structs, in list order, so that they can be compared by index.
std::vector<Block> blocksOf(const BlockInfos& infos)
{
    std::vector<Block> blocks;
    const JsonQtValue& array = infos.getBlocks();
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        const JsonQtValue block = *it;
        blocks.push_back(
            {nubokit::getString(block, "sha1"), nubokit::getString(block, "md5"), nubokit::getInt64(block, "size")});
    }
    return blocks;
}

} // namespace

TEST(BlockInfos, BlockDigestsMatchSplitAndTheCoreutilsSums)
{
    testsupport::TempDir dir;
    const size_t block = BlockInfos::kBlockSize;
    // The sizes sit on and around the block limit, where an extra or missing block would show:
    // exactly one block must give one entry, and one byte more must give two. The largest gives
    // five full blocks and a sixth of 4097 bytes.
    for (size_t size : {size_t(0), size_t(1), size_t(10), block - 1, block, block + 1, 2 * block, 5 * block + 4097}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const std::string path =
            dir.writeFile("file-" + std::to_string(size), randomBytes(size, static_cast<unsigned>(size)));
        // The last dash matters: without it the pattern for size 1 would also match the pieces of
        // size 10, which are in the same directory.
        const std::string pieces = dir.file("piece-" + std::to_string(size) + "-");
        // The number must equal kBlockSize, or the pieces would not line up with the blocks.
        ASSERT_EQ(0, runShell("split -b 4194304 " + shellQuote(path) + " " + shellQuote(pieces)).exitCode);
        // split writes nothing for an empty file.
        const std::string piecesGlob = shellQuote(pieces) + "*";
        // An empty file leaves no pieces, so the pattern would match nothing and the command would
        // fail; the expected list is therefore set to empty directly. The shell sorts the matches,
        // and split's suffixes rise in order, so digest i belongs to block i.
        const std::vector<std::string> sha1s = size ? digestsOf("sha1sum " + piecesGlob) : std::vector<std::string>();
        const std::vector<std::string> md5s = size ? digestsOf("md5sum " + piecesGlob) : std::vector<std::string>();
        const std::string fileSha1 = digestsOf("sha1sum " + shellQuote(path)).at(0);

        const BlockInfos infos = BlockInfos::parseFile(path);
        const std::vector<Block> blocks = blocksOf(infos);
        // Must stop here on a mismatch, since the loop indexes both digest lists by block number.
        ASSERT_EQ(sha1s.size(), blocks.size());
        long long total = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            EXPECT_EQ(sha1s[i], blocks[i].sha1);
            EXPECT_EQ(md5s[i], blocks[i].md5);
            // Blocks before the last are full, and the last holds the rest: for one byte more than
            // a block, block 1 has size 1. A file of exactly two blocks ends with a full one.
            EXPECT_EQ(i + 1 < blocks.size() ? static_cast<long long>(block) : static_cast<long long>(size - i * block),
                      blocks[i].size);
            total += blocks[i].size;
        }
        EXPECT_EQ(static_cast<long long>(size), total);
        EXPECT_EQ(fileSha1, infos.getSha1());
        EXPECT_EQ(nubokit::getFileSHA1(path), infos.getSha1());

        // The same list when the caller brings the whole file's SHA-1, or, for one block, both whole-file
        // digests.
        const std::string serialized = infos.getBlocks().serialize();
        const BlockInfos known = BlockInfos::parseFile(path, fileSha1);
        EXPECT_EQ(serialized, known.getBlocks().serialize());
        EXPECT_EQ(fileSha1, known.getSha1());
        // Size 0 takes this path too, and must give the same empty list as parseFile.
        if (size <= block) {
            const std::string md5 = digestsOf("md5sum " + shellQuote(path)).at(0);
            const BlockInfos oneBlock = BlockInfos::fromOneBlockDigests(fileSha1, md5, static_cast<long long>(size));
            EXPECT_EQ(serialized, oneBlock.getBlocks().serialize());
            EXPECT_EQ(fileSha1, oneBlock.getSha1());
        }
    }
    // One byte too many for a single block, so the call must throw instead of returning an entry
    // that is too large.
    EXPECT_THROW(BlockInfos::fromOneBlockDigests("", "", block + 1), NuboException);
}

TEST(BlockInfos, BlockEntriesHaveTheirMembersInOrder)
{
    testsupport::TempDir dir;
    const BlockInfos infos = BlockInfos::parseFile(dir.writeFile("ten", "0123456789"));
    // Compared as text, so the order md5, sha1, size is part of the check, not just the values.
    EXPECT_EQ(
        R"([{"md5":"781e5e245d69b566979b86e28d23f2c7","sha1":"87acec17cd9dcd20a716cc2cf67417b71c8a7016","size":10}])",
        infos.getBlocks().serialize());
}

TEST(BlockInfos, AFileThatCannotBeReadThrows)
{
    testsupport::TempDir dir;
    // The second path is the directory itself, which exists but cannot be read as a file.
    for (const std::string& path : {dir.file("missing"), dir.path()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(BlockInfos::parseFile(path), NuboException);
    }
}

TEST(BlockInfos, EmptyUntilFilledAndMovedNotCopied)
{
    // These are checked when the test is compiled, so making the type copyable breaks the build.
    static_assert(!std::is_copy_constructible<BlockInfos>::value, "moved, never copied");
    static_assert(!std::is_copy_assignable<BlockInfos>::value, "moved, never copied");

    BlockInfos empty;
    EXPECT_EQ("", empty.getSha1());
    // An object that was never filled still answers with an array, so callers can loop over it
    // without a check.
    EXPECT_TRUE(empty.getBlocks().isArray());
    EXPECT_EQ(0u, empty.getBlocks().size());

    testsupport::TempDir dir;
    BlockInfos target;
    target = BlockInfos::parseFile(dir.writeFile("ten", "0123456789"));
    const std::string sha1 = target.getSha1();
    EXPECT_EQ(40u, sha1.size());

    // The second name makes the next line a move onto the same object without writing the variable
    // on both sides, which compilers may warn about.
    BlockInfos& alias = target;
    target = std::move(alias);
    EXPECT_EQ(sha1, target.getSha1()) << "moving onto itself keeps the data";

    BlockInfos moved;
    moved = std::move(target);
    EXPECT_EQ(sha1, moved.getSha1());
    EXPECT_EQ(1u, moved.getBlocks().size());
    // The source must read as empty after the move, which is a firmer promise than the unspecified
    // state the standard library gives for many of its own types.
    EXPECT_EQ("", target.getSha1());
    EXPECT_EQ(0u, target.getBlocks().size());

    BlockInfos constructed(std::move(moved));
    EXPECT_EQ(sha1, constructed.getSha1());
    EXPECT_EQ("", moved.getSha1());
}

TEST(BlockInfos, AnEmptyObjectTakesBlocksWithoutFailing)
{
    // The bytes not listed are zero, so the digest prints as "ab" followed by 38 zeros, two hex
    // digits for each of the 20 bytes.
    const unsigned char sha1[20] = {0xab};
    const unsigned char md5[16] = {0x01};
    BlockInfos infos;
    // No parseFile call comes first: the object must create its own storage when the first block
    // is added.
    infos.addBlock(sha1, sizeof sha1, md5, sizeof md5, 7);
    infos.setSha1(sha1, sizeof sha1);
    EXPECT_EQ(
        R"([{"md5":"01000000000000000000000000000000","sha1":"ab00000000000000000000000000000000000000","size":7}])",
        infos.getBlocks().serialize());
    EXPECT_EQ("ab00000000000000000000000000000000000000", infos.getSha1());
    // Filling one object must not write into the empty array that unfilled objects hand out, or
    // new ones would appear to have blocks.
    EXPECT_EQ(0u, BlockInfos().getBlocks().size()) << "the shared empty answer is untouched";
}
