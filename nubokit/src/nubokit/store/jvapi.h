#ifndef NUBOKIT_STORE_JVAPI_H
#define NUBOKIT_STORE_JVAPI_H

// The client of the service's own block store, jv. Files travel as blocks of 4 MiB, each enciphered with RC4
// under the key of the service's plan, the keystream started afresh for every block. An upload sends every
// block of the plan whole to the plan's first storage node and collects the commit meta of each; a download
// fetches every block of the plan from its first URL. A writer or reader makes one client per transfer, on
// the stack; every operation blocks the calling thread. An upload does not ask the progress object whether
// the transfer was cancelled: the caller looks at its own flag once the call returned. A download asks it
// between blocks and before it replaces its target, so that a read reported as cancelled has not replaced
// the user's file.

#include <string>
#include <vector>

#include "nubokit/api/apirequest.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/jvuploadblocksinfo.h"
#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

class ApiProcessResult;
class BodyObserver;
class JsonQtValue;

// A storage node's answer to one block.
class ChunkUploadResult {
public:
    // "stat" is required; "commit_meta" when the block is complete, else "next_pos", "left_bytes" and
    // "upload_id". Throws the JSON accessors' std::runtime_error when one is missing.
    explicit ChunkUploadResult(const JsonQtValue& reply);

    // "BLOCK_COMPLETED" in any letter case.
    bool isComplete() const;

    std::string stat;
    long long next_pos = 0;
    long long left_bytes = 0;
    std::string upload_id;
    std::string commit_meta;
};

class JVApi : public ApiRequest {
public:
    // `proxy` (host:port) is borrowed and may be null: the transfers then go direct.
    explicit JVApi(std::string* proxy);
    ~JVApi() override;

    // Sends every block of the plan, the ones it marks as existing too, and answers their commit metas in plan
    // order. A file that cannot be opened, or whose blocks are not the plan's in number, fails before any
    // request; a read shorter than the block fails; a block that the node does not report complete fails with
    // "upload block failed". `progress` (borrowed, may be null) hears (total, 0), then the bytes done after each
    // block, then (total, total).
    std::vector<std::string> upload(const nubokit::JVUploadBlocksInfo& plan, const nubokit::File& file,
                                    ApiProcessResult* progress);
    // Enciphers the block in place with a new keystream and sends it; answers its commit meta.
    std::string uploadBlock(const nubokit::JVUploadBlocksInfo& plan, int index, char* data, int size);
    // One block, whole, to the plan's first node, with its CRC-32 as "body_sum". A reply without the keys its
    // "stat" needs fails as NuboJsonException.
    ChunkUploadResult uploadChunk(const nubokit::JVUploadBlocksInfo& plan, int index, const char* data, int size,
                                  int crc);

    // Fetches every block of the plan from its first URL into a temporary file, deciphers it, and replaces
    // `path` with the whole only after `check` (none: no check) passed (nubokit::checkAndMove), under the
    // target's lock; the check is handed the SHA-1 of the blocks, taken as they were written, and a failed
    // one leaves `path` as it was. A block whose length is not the plan's "size", or
    // any other failed fetch, fails with "JV DownLoad Fail."; connection, time-out and broken-transfer failures
    // pass on as NuboHttpException. `progress` hears the plan's sizes after each block; a cancel it reports
    // before a block or before the move ends the call normally, with the target as it was.
    void download(const nubokit::JVDownloadBlocksInfo& plan, std::string& path, ApiProcessResult* progress,
                  const nubokit::DownloadCheck& check = nubokit::DownloadCheck());
    // Fetches one block from `offset` on, deciphers it with a new keystream of `key` and appends it to `target`,
    // handing what it appended to `written` (borrowed, may be null).
    bool downloadBlock(FileRW& target, const nubokit::JVDownloadBlockInfo& block, long long offset,
                       const std::string& key, BodyObserver* written = nullptr);

    static constexpr long long BLOCK_SIZE = 0x400000;

private:
    std::string* m_proxy;
};

#endif
