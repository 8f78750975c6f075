/*
 * Moves file contents to and from the Sx3 store over HTTP: downloads through resumableDownload,
 * small uploads as one PUT, big ones as a multipart upload. The multipart path opens an upload on
 * the store, then for each part asks KwelFileApi for a signed request, sends the block and keeps
 * its ETag, and finally posts the list of ETags. Progress of a failed multipart upload is kept in
 * a process-wide map under the caller's key, which uploadBigFile(), cancel() and
 * isContinueUpload() share, so these must be given the same key for the same upload.
 */
#include "nubokit/store/sx3api.h"

#include <algorithm>
#include <memory>

#include "exception/nuboexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/secretvalues.h"
#include "nubokit/store/resumemap.h"
#include "utils/stringutil.h"

namespace {

// Tell requestSx3BlockInfo which request to prepare: the PUT of a part, the POST that joins the
// parts, or the DELETE that drops them.
const char* const STAGE_UPLOADING = "uploading";
const char* const STAGE_COMPLETE = "complete";
const char* const STAGE_ABORT = "abort";

// Never destroyed: a pool thread may still use it at exit.
nubokit::ResumeMap<BIGFILE_UPLOAD_INFO>& resumeRecords()
{
    // One map serves all Sx3Api objects, so an upload that failed in one object can be continued
    // or cancelled through another.
    static auto* records = new nubokit::ResumeMap<BIGFILE_UPLOAD_INFO>;
    return *records;
}

// The secret parts of a signature that the service made for a request of the store.
void holdSignature(Request& request, const std::string& authorization)
{
    for (const std::string& secret : nubokit::credentialSecrets(authorization)) {
        request.addSecretValue(secret);
    }
}

// The header lines of a step's request, in the store's order.
void addStepHeaders(Request& request, const nubokit::Sx3BlockUploadInfo& step)
{
    request.addHeader("date", step.date);
    request.addHeader("authorization", step.authorization);
    request.addHeader("Content-Type", step.content_type);
    holdSignature(request, step.authorization);
}

// The content of the first UploadId element; empty when there is none.
std::string uploadIdOf(const std::string& reply)
{
    const std::string open = "<UploadId>";
    const size_t start = reply.find(open);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = reply.find("</UploadId>", start + open.size());
    if (end == std::string::npos) {
        return std::string();
    }
    // The length leaves out the opening tag: with the tag at 0 (10 characters) and the closing tag
    // at 13, this takes 3 characters from position 10.
    return reply.substr(start + open.size(), end - start - open.size());
}

} // namespace

Sx3Api::Sx3Api() : m_proxy(nullptr)
{}

// Keeps the pointer, not a copy: the string must outlive this object, and its value is read anew
// for each request. Null means that no proxy is set.
Sx3Api::Sx3Api(std::string* proxy) : m_proxy(proxy)
{}

Sx3Api::~Sx3Api() = default;

// `path` is only read, although it is taken by non-const reference. An empty `check` leaves the
// comparison with `sha1` as the check.
void Sx3Api::download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                      const nubokit::DownloadCheck& check)
{
    nubokit::resumableDownload(url, path, sha1, progress, m_proxy, "SX3 DownLoad Fail.", check);
}

nubokit::Sx3UploadResult Sx3Api::upload(const nubokit::SX3UploadAuthInfo& auth, const nubokit::File& file,
                                        ApiProcessResult* progress)
{
    // The reader is dropped at once; opening it makes an unreadable file throw before a request is
    // built. The request body reads the file by its path.
    nubokit::openUploadFile(file.path());
    Request request("upload");
    request.url(auth.upload_url);
    request.addHeader("Content-Type", auth.content_type);
    request.addHeader("date", auth.date);
    request.addHeader("authorization", auth.authorization);
    holdSignature(request, auth.authorization);
    request.addHeader("x-sxs-newfilename-in-body", auth.newfilename_in_body);
    if (progress) {
        request.addProcessBar(progress, true, 0, file.length());
    }
    request.put(RequestBody(auth.content_type, file.path(), RequestBody::BODY_TYPE_FILE_ONLY));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, doc);
    return nubokit::Sx3UploadResult::fromJsonObject(doc);
}

void Sx3Api::uploadBigFile(const nubokit::Session& session, const nubokit::SX3UploadAuthInfo& auth,
                           const nubokit::File& file, std::string key, ApiProcessResult* progress)
{
    // Comes before any step on the store, so an unreadable file neither opens a multipart upload
    // nor cancels an earlier one.
    std::unique_ptr<FileRW> reader = nubokit::openUploadFile(file.path());
    const long long total = std::max<long long>(0, file.length());

    BIGFILE_UPLOAD_INFO record;
    // `record` is a local copy: what is changed in it below reaches the map only through the
    // store() in the catch block.
    if (resumeRecords().find(key, record) && record.objectKey != auth.object_key) {
        // Parts of another object cannot be completed under this one.
        cancel(session, key);
        record = BIGFILE_UPLOAD_INFO();
    }
    record.objectKey = auth.object_key;
    record.contentType = auth.content_type;
    // ETags belong to one upload id, so a new id starts with an empty list. This stands outside
    // the try block: when no id can be had, nothing is stored, and a record in the map therefore
    // has an id that cancel() can abort.
    if (record.uploadId.empty()) {
        record.partEtags.clear();
        record.uploadId = initMutiPartUpload(auth);
    }

    try {
        long long offset = static_cast<long long>(record.partEtags.size()) * PART_SIZE;
        if (offset > total) {
            throw NuboException("upload file read failed: " + file.path());
        }
        reader->seek(offset);
        // Sized for the first block still to send, which is the largest one, so a file shorter
        // than PART_SIZE does not take a full part's memory.
        std::vector<char> buffer(static_cast<size_t>(std::min(PART_SIZE, std::max(total - offset, 0LL))));
        KwelFileApi kwel;
        while (offset < total) {
            const int size = static_cast<int>(std::min(PART_SIZE, total - offset));
            nubokit::readUploadBlock(*reader, file.path(), buffer.data(), static_cast<size_t>(size));
            // A part's place in the list is its number, counted from 1. With two ETags recorded,
            // the offset began at 2 * PART_SIZE and the next block is part 3.
            const int partNumber = static_cast<int>(record.partEtags.size()) + 1;
            // Each part has its own signed request, asked for after the block was read, so a
            // failed read costs no call to the service.
            const nubokit::Sx3BlockUploadInfo step = kwel.requestSx3BlockInfo(
                session, auth.object_key, STAGE_UPLOADING, record.uploadId, auth.content_type, partNumber);
            // The ETag is added only once uploadPart() has returned; a part that throws leaves the
            // list with finished parts alone, without a gap. `offset` and `total` place the part's
            // progress within the whole file.
            record.partEtags.push_back(uploadPart(step, partNumber, buffer.data(), size, progress, offset, total));
            offset += size;
        }
        // Part number 0 goes with the steps that concern the whole upload, here and in cancel().
        const nubokit::Sx3BlockUploadInfo step =
            kwel.requestSx3BlockInfo(session, auth.object_key, STAGE_COMPLETE, record.uploadId, auth.content_type, 0);
        completeMutipartUpload(step, record.partEtags);
    } catch (const NuboException&) {
        // Keeps the upload id and the ETags gathered so far, so that a later call with the same
        // key and object key finds them; the caller still gets the failure.
        resumeRecords().store(key, record);
        throw;
    }
    // The upload id is used up once the parts are joined, so the record must go, or the next
    // upload under this key would try to continue a finished one.
    resumeRecords().take(key);
}

// Sends an empty POST with the signature from `auth`, and finds the id by searching the reply's
// raw text, not through `doc`.
std::string Sx3Api::initMutiPartUpload(const nubokit::SX3UploadAuthInfo& auth)
{
    Request request("initMutiPartUpload");
    request.url(auth.upload_url);
    request.addHeader("Content-Type", auth.content_type);
    request.addHeader("date", auth.date);
    request.addHeader("authorization", auth.authorization);
    holdSignature(request, auth.authorization);
    request.post(RequestBody());
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    const std::string uploadId = uploadIdOf(execute(request, doc).bodyString());
    // Without an id no part could be signed or joined, so the upload ends here.
    if (uploadId.empty()) {
        throw NuboException("initMutiPartUpload: the reply names no UploadId");
    }
    return uploadId;
}

// Returns the part's ETag without its quotes. `step` decides where the block goes; `partNumber`
// serves only the error text.
std::string Sx3Api::uploadPart(const nubokit::Sx3BlockUploadInfo& step, int partNumber, const char* data, int size,
                               ApiProcessResult* progress, long long offset, long long total)
{
    Request request("uploadPart");
    request.url(step.url);
    addStepHeaders(request, step);
    if (progress) {
        request.addProcessBar(progress, true, offset, total);
    }
    request.put(RequestBody(step.content_type, data, size, RequestBody::BODY_TYPE_FILE));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    const Response response = execute(request, doc);
    const std::string etag = nubokit::etagOf(response.responseHeaders());
    // A part without an ETag could not be listed in completeBody(), so it counts as failed
    // although its bytes were sent.
    if (etag.empty()) {
        throw NuboException("uploadPart partNumber" + nubokit::toString(partNumber) +
                            ": can't find ETag in Response Header");
    }
    return etag;
}

// Lists the parts in ascending number, index 0 as part 1, and puts back the double quotes that
// etagOf() took off.
std::string Sx3Api::completeBody(const std::vector<std::string>& partEtags)
{
    std::string body = "<CompleteMultipartUpload>";
    for (size_t i = 0; i < partEtags.size(); ++i) {
        body += "<Part><PartNumber>" + nubokit::toString(static_cast<long long>(i + 1)) + "</PartNumber><ETag>\"" +
            partEtags[i] + "\"</ETag></Part>";
    }
    return body + "</CompleteMultipartUpload>";
}

void Sx3Api::completeMutipartUpload(const nubokit::Sx3BlockUploadInfo& step, const std::vector<std::string>& partEtags)
{
    Request request("completeMutipartUpload");
    request.url(step.url);
    addStepHeaders(request, step);
    request.post(RequestBody(step.content_type, completeBody(partEtags), RequestBody::BODY_TYPE_DATA));
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, doc);
}

void Sx3Api::abortMutiPartUpload(const nubokit::Sx3BlockUploadInfo& step)
{
    Request request("abortMutiPartUpload");
    request.url(step.url);
    addStepHeaders(request, step);
    request.del();
    if (m_proxy) {
        request.setProxy(*m_proxy);
    }
    JsonQtDoc doc;
    execute(request, doc);
}

// Does nothing when the key has no record. Otherwise the record is taken out before the service is
// asked, and no failure reaches the caller, which lets uploadBigFile() go on with a fresh upload
// after it.
void Sx3Api::cancel(const nubokit::Session& session, std::string key)
{
    BIGFILE_UPLOAD_INFO record;
    if (!resumeRecords().take(key, &record)) {
        return;
    }
    try {
        // The object key and content type come from the record, not from a caller, so the abort
        // names the upload that was really opened.
        const nubokit::Sx3BlockUploadInfo step = KwelFileApi().requestSx3BlockInfo(
            session, record.objectKey, STAGE_ABORT, record.uploadId, record.contentType, 0);
        abortMutiPartUpload(step);
    } catch (...) {
        // The record is gone either way; the parts stay on the store until it expires them.
    }
}

// True after uploadBigFile() failed with an upload open and until it succeeds or is cancelled. The
// object key is not compared here, so uploadBigFile() may still start anew.
bool Sx3Api::isContinueUpload(std::string key)
{
    return resumeRecords().contains(key);
}
