/*
 * Moves files to and from block storage, enciphering every block with RC4 under the key its plan
 * carries. An upload reads the file block by block, enciphers each in place, posts it as one chunk
 * and collects the commit tokens in plan order. A download checks the plan, takes a lock on the
 * target path, then fetches and deciphers the blocks in order into a temporary file, which
 * replaces the target only after the final check. Blocks go one after another, so a single failed
 * block ends the whole transfer with an exception.
 */
#include "nubokit/store/jvapi.h"

#include <algorithm>
#include <memory>

#include "exception/nuboexception.h"
#include "http/request.h"
#include "http/urlbuilder.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/secretexit.h"
#include "nubokit/store/downloaddigest.h"
#include "nubokit/strategy/retrystrategy.h"
#include "utils/codec.h"
#include "utils/crc32.h"
#include "utils/rc4.h"
#include "utils/stringutil.h"

namespace {

const char* const DOWNLOAD_FAILED = "JV DownLoad Fail.";

void report(ApiProcessResult* progress, long long total, long long done)
{
    if (progress) {
        progress->onProcess(static_cast<double>(total), static_cast<double>(done));
    }
}

bool isCanceled(ApiProcessResult* progress)
{
    return progress && progress->isCanceled();
}

// RC4 is its own inverse, so this one call enciphers for an upload and deciphers for a download,
// overwriting `data`. Each call builds a new RC4, so the key stream starts afresh for every block
// and blocks do not depend on each other.
void encipher(const std::string& key, char* data, int size)
{
    RC4(key).genRC4(data, 0, size, data, 0);
}

} // namespace

// `stat` has to be read first because isComplete() looks at it. A completed reply yields only
// `commit_meta`; any other yields the position fields and leaves `commit_meta` unset.
ChunkUploadResult::ChunkUploadResult(const JsonQtValue& reply)
{
    stat = nubokit::getString(reply, "stat");
    if (isComplete()) {
        commit_meta = nubokit::getString(reply, "commit_meta");
        return;
    }
    next_pos = nubokit::getInt64(reply, "next_pos");
    left_bytes = nubokit::getInt64(reply, "left_bytes");
    upload_id = nubokit::getString(reply, "upload_id");
}

bool ChunkUploadResult::isComplete() const
{
    return nubokit::isEqualsIgnoreCase(stat, "BLOCK_COMPLETED");
}

JVApi::JVApi(std::string* proxy) : m_proxy(proxy)
{}

JVApi::~JVApi() = default;

std::vector<std::string> JVApi::upload(const nubokit::JVUploadBlocksInfo& plan, const nubokit::File& file,
                                       ApiProcessResult* progress)
{
    std::unique_ptr<FileRW> reader = nubokit::openUploadFile(file.path());
    const long long total = std::max<long long>(0, file.length());
    // Rounds up: a file of BLOCK_SIZE + 1 bytes needs 2 blocks, an empty one 0. Checking this
    // before the first request keeps a plan made for another size from sending part of the file.
    if (static_cast<long long>(plan.block_metas.size()) != (total + BLOCK_SIZE - 1) / BLOCK_SIZE) {
        throw NuboException("the upload plan has " +
                            nubokit::toString(static_cast<long long>(plan.block_metas.size())) +
                            " blocks for a file of " + nubokit::toString(total) + " bytes");
    }
    std::vector<char> buffer(static_cast<size_t>(std::min(BLOCK_SIZE, total)));
    std::vector<std::string> commitMetas;
    long long done = 0;
    report(progress, total, 0);
    for (size_t index = 0; index < plan.block_metas.size(); ++index) {
        // Every block is full except perhaps the last: for BLOCK_SIZE + 1 bytes the sizes are
        // BLOCK_SIZE, then 1.
        const int size = static_cast<int>(std::min(BLOCK_SIZE, total - done));
        nubokit::readUploadBlock(*reader, file.path(), buffer.data(), static_cast<size_t>(size));
        commitMetas.push_back(uploadBlock(plan, static_cast<int>(index), buffer.data(), size));
        done += size;
        report(progress, total, done);
    }
    // For a non-empty file this repeats the last report; an empty one skips the loop and gets its
    // closing report here.
    report(progress, total, total);
    return commitMetas;
}

// Leaves the buffer enciphered, so the caller must refill it before using it again. The checksum
// is taken after enciphering because it has to match the bytes that are sent. The block goes out
// as a single chunk, so a reply that asks for more counts as a failure.
std::string JVApi::uploadBlock(const nubokit::JVUploadBlocksInfo& plan, int index, char* data, int size)
{
    encipher(plan.secure_key, data, size);
    const int crc = Crc32::computeCRC32(reinterpret_cast<const unsigned char*>(data), size);
    const ChunkUploadResult result = uploadChunk(plan, index, data, size, crc);
    if (!result.isComplete()) {
        throw NuboException("upload block failed");
    }
    return result.commit_meta;
}

ChunkUploadResult JVApi::uploadChunk(const nubokit::JVUploadBlocksInfo& plan, int index, const char* data, int size,
                                     int crc)
{
    if (plan.node_urls.empty()) {
        throw NuboException("the upload plan names no storage node");
    }
    if (index < 0 || static_cast<size_t>(index) >= plan.block_metas.size()) {
        throw NuboException("the upload plan has no block " + nubokit::toString(index));
    }
    // The metas are the service's own tokens; encoded as query values, a text of theirs cannot add a parameter.
    URLBuilder url;
    url.server(plan.node_urls.front())
        .addPath("/upload_block_chunk")
        .addParameter("chunk_pos", 0)
        .addParameter("body_sum", crc)
        .addParameter("file_meta", nubokit::encodeQueryValue(plan.file_meta))
        .addParameter("block_meta", nubokit::encodeQueryValue(plan.block_metas[static_cast<size_t>(index)].block_meta));
    Request request("uploadChunk");
    request.url(url.build());
    // The key is not sent; it is registered so that the request's dump masks it.
    request.addSecretValue(plan.secure_key);
    request.addHeader("Content-Type", "application/octet-stream");
    request.post(RequestBody("application/octet-stream", data, size, RequestBody::BODY_TYPE_FILE));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, gDefaultRooter, doc);
    // Reading the fields may throw on a reply of another shape; the caller then gets a
    // NuboJsonException with an excerpt of that reply.
    try {
        return ChunkUploadResult(doc);
    } catch (...) {
        throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, doc));
    }
}

void JVApi::download(const nubokit::JVDownloadBlocksInfo& plan, std::string& path, ApiProcessResult* progress,
                     const nubokit::DownloadCheck& check)
{
    // A plan that cannot be followed fails before anything is fetched or written.
    RC4 keyCheck(plan.secure_key);
    long long total = 0;
    for (const nubokit::JVDownloadBlockInfo& block : plan.blocks) {
        // Only the first url is examined, as it is the only one downloadBlock fetches from.
        if (block.urls.empty() || !nubokit::isTransferUrl(block.urls.front()) || block.size < 0 ||
            block.size > BLOCK_SIZE) {
            throw NuboException(DOWNLOAD_FAILED);
        }
        total += block.size;
    }
    nubokit::TargetLock lock(path, progress);
    // Returns normally with nothing written, as a cancel in the loop below does, so a return
    // without an exception does not prove that the file is there.
    if (!lock.held()) {
        return;
    }
    // Blocks are fetched whole, from the first on: what a transfer leaves is of no use to the next one.
    nubokit::TemporaryFile temporary(path, nubokit::JV_PARTIAL_FILE_NAME, false);
    FileRW target;
    if (!temporary.open() || !target.openDuplicate(temporary.descriptor(), 0x14)) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    // Only what a check looks at is hashed.
    std::unique_ptr<nubokit::DownloadDigest> written(check ? new nubokit::DownloadDigest(nubokit::DigestKind::Sha1)
                                                           : nullptr);
    long long done = 0;
    for (const nubokit::JVDownloadBlockInfo& block : plan.blocks) {
        // A read reported as cancelled must not replace the user's file: the cancel ends it between blocks, and
        // checkAndMove looks once more before the move.
        if (isCanceled(progress)) {
            return;
        }
        downloadBlock(target, block, 0, plan.secure_key, written.get());
        done += block.size;
        report(progress, total, done);
    }
    // The close comes first since a write error may only show there; when it fails, the move is
    // not attempted.
    if (!target.close() || !nubokit::checkAndMove(temporary, check, written.get(), progress)) {
        throw NuboException(DOWNLOAD_FAILED);
    }
}

bool JVApi::downloadBlock(FileRW& target, const nubokit::JVDownloadBlockInfo& block, long long offset,
                          const std::string& key, BodyObserver* written)
{
    if (block.urls.empty()) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    Request request("downloadBlock");
    request.url(block.urls.front());
    request.addSecretValue(key);
    request.addHeader("Range", "bytes=" + nubokit::toString(offset) + "-");
    request.get();
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    const Response response = request.downloadBlock();
    std::string body = response.bodyString();
    // The exact length catches both a cut-off body and a server that ignores the range: with a
    // block of 100 bytes and offset 40, 60 bytes are expected, and a full reply of 100 fails.
    if (!response.isSuccessful() || static_cast<long long>(body.size()) != block.size - offset) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    encipher(key, &body[0], static_cast<int>(body.size()));
    if (target.write(body.data(), body.size()) != body.size()) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    // Fed after deciphering and only once the write succeeded, so the digest covers the plain
    // bytes in file order. It is null when the download has no check.
    if (written) {
        written->append(body.data(), body.size());
    }
    return true;
}
