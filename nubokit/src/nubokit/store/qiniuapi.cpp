/*
 * Moves files to and from the Qiniu store. A download is handed to the shared resumable transfer;
 * an upload posts the file block by block and closes with a file request that joins the blocks.
 * Between blocks the upload state carries the next host, the confirmed offset and the contexts, so
 * the requests must stay in sequence. When an upload ends in a NuboException, that state goes into
 * a process-wide map under the caller's key, and the next upload of the key starts from it.
 */
#include "nubokit/store/qiniuapi.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "exception/nuboexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretvalues.h"
#include "nubokit/store/resumemap.h"
#include "utils/crc32.h"
#include "utils/stringutil.h"

namespace {

// Never destroyed: a pool thread may still use it at exit.
nubokit::ResumeMap<nubokit::QiNiuUploadState>& resumeRecords()
{
    static auto* records = new nubokit::ResumeMap<nubokit::QiNiuUploadState>;
    return *records;
}

// A store reply read by `parse`; a missing key is the reply's fault, reported with its text.
template <typename Record> Record readReply(const JsonQtValue& reply, Record (*parse)(const JsonQtValue&))
{
    // Whatever parsing throws leaves here as one exception type, with an excerpt of the reply as
    // its message.
    try {
        return parse(reply);
    } catch (...) {
        throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply));
    }
}

// The upload token and its secret parts, but its access id.
void holdToken(Request& request, const std::string& token)
{
    request.addSecretValue(token);
    for (const std::string& secret : nubokit::credentialSecrets(token)) {
        request.addSecretValue(secret);
    }
}

} // namespace

QiNiuApi::QiNiuApi() : m_proxy(nullptr)
{}

QiNiuApi::QiNiuApi(std::string* proxy) : m_proxy(proxy)
{}

QiNiuApi::~QiNiuApi() = default;

void QiNiuApi::download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                        const nubokit::DownloadCheck& check)
{
    nubokit::resumableDownload(url, path, sha1, progress, m_proxy, "QN DownLoad Fail.", check);
}

nubokit::QiNiuUploadResult QiNiuApi::upload(const nubokit::QiNiuUploadInfo& info, const nubokit::File& file,
                                            std::string key, ApiProcessResult* progress)
{
    std::unique_ptr<FileRW> reader = nubokit::openUploadFile(file.path());
    const long long total = std::max<long long>(0, file.length());
    nubokit::QiNiuUploadState state;
    state.host = info.upload_url;
    // A record found overwrites the whole state, so a resumed upload goes on at the remembered
    // host. This is a copy: the map keeps its own record while the upload runs.
    resumeRecords().find(key, state);
    try {
        // The file may have shrunk since the record was made; the remaining length sizes the
        // buffer and must not be negative.
        if (state.offset > total) {
            throw NuboException("upload file read failed: " + file.path());
        }
        reader->seek(state.offset);
        // A 10 MiB file goes as 4, 4 and 2 MiB. If the third block fails, offset 8388608 is kept
        // and the next call needs a buffer of just 2 MiB.
        std::vector<char> buffer(static_cast<size_t>(std::min(BLOCK_SIZE, total - state.offset)));
        while (state.offset < total) {
            const long long size = std::min(BLOCK_SIZE, total - state.offset);
            nubokit::readUploadBlock(*reader, file.path(), buffer.data(), static_cast<size_t>(size));
            const uint32_t crc =
                static_cast<uint32_t>(Crc32::computeCRC32(reinterpret_cast<const unsigned char*>(buffer.data()), size));
            const nubokit::CreateBlockResponse block =
                createBlock(state.host, info.token, size, buffer.data(), progress, state.offset, total);
            // Tested before the state changes, so an unconfirmed block is sent again by the next
            // upload. The local CRC is widened from unsigned: 0xFFFFFFFF compares as 4294967295,
            // not -1.
            if (block.crc32 != static_cast<long long>(crc)) {
                throw NuboException("upload block failed");
            }
            state.host = block.host;
            state.addCtxs(block.ctx);
            state.offset += size;
        }
        // Goes to the authorised URL, not to the last block's host. If it fails, the stored offset
        // is already the full length, and the next call sends this request alone.
        const nubokit::QiNiuUploadResult result =
            createFile(info.upload_url, info.token, state.offset, state.getCtxs());
        resumeRecords().take(key);
        return result;
    } catch (const NuboException&) {
        resumeRecords().store(key, state);
        throw;
    }
}

nubokit::CreateBlockResponse QiNiuApi::createBlock(std::string host, std::string token, long long size,
                                                   const char* data, ApiProcessResult* progress, long long offset,
                                                   long long total)
{
    Request request("createBlock");
    request.url(host + "/mkblk/" + nubokit::toString(size));
    request.addHeader("Content-Type", "application/octet-stream");
    request.addHeader("Authorization", "UpToken " + token);
    holdToken(request, token);
    if (progress) {
        request.addProcessBar(progress, true, offset, total);
    }
    request.post(RequestBody("application/octet-stream", data, static_cast<int>(size), RequestBody::BODY_TYPE_FILE));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, doc);
    return readReply(doc, nubokit::CreateBlockResponse::fromJson);
}

nubokit::QiNiuUploadResult QiNiuApi::createFile(std::string host, std::string token, long long size, std::string ctxs)
{
    Request request("createFile");
    request.url(host + "/mkfile/" + nubokit::toString(size));
    request.addHeader("Content-Type", "text/plain");
    request.addHeader("Authorization", "UpToken " + token);
    holdToken(request, token);
    request.post(RequestBody("text/plain", ctxs, RequestBody::BODY_TYPE_DATA));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, doc);
    return readReply(doc, nubokit::QiNiuUploadResult::fromJson);
}

void QiNiuApi::cancel(std::string key)
{
    // An unknown key is ignored. An upload already running has its own copy of the state and
    // stores it again if it fails.
    resumeRecords().take(key);
}

bool QiNiuApi::isContinueUpload(std::string key)
{
    return resumeRecords().contains(key);
}
