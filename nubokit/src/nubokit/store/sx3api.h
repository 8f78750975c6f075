#ifndef NUBOKIT_STORE_SX3API_H
#define NUBOKIT_STORE_SX3API_H

// The Sx3 object store's client. A reader or writer makes one for each transfer, on the stack, on the thread
// that runs it; every operation blocks that thread. The client signs nothing: every store request carries the
// URL and header values of an authorisation that the document service made, either the upload answer's or,
// for each step of a multipart upload, one the client asks the service for.

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/apirequest.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

class ApiProcessResult;

// The resume record of a multipart upload that failed after its start.
struct BIGFILE_UPLOAD_INFO {
    // Of the upload authorisation in use when the record was stored.
    std::string objectKey;
    std::string contentType;
    std::string uploadId;
    // The ETags of parts 1..n that the store confirmed, without their quotes: the next part is n + 1.
    std::vector<std::string> partEtags;
};

class Sx3Api : public ApiRequest {
public:
    Sx3Api();
    // `proxy` (host:port) is borrowed and may be null: the transfers then go direct. The service's step
    // requests never use it.
    explicit Sx3Api(std::string* proxy);
    ~Sx3Api() override;

    // Fetches `url` into `path`, resuming a partial download of the object `sha1` from an earlier call
    // (nubokit::resumableDownload). The finished file replaces `path` only after `check` passed, which is
    // handed the SHA-1 of the bytes, taken as they streamed; without one that SHA-1 must be `sha1`. Returns
    // when the file is in place or `progress` (borrowed, may be null) reported a cancel; throws
    // NuboHttpException for connection, time-out and broken-transfer failures and NuboException
    // "SX3 DownLoad Fail." for the rest.
    void download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                  const nubokit::DownloadCheck& check = nubokit::DownloadCheck());

    // One PUT of the whole file, streamed from disk, to the authorisation's "upload_url"; answers the store's
    // "newfilename" (empty when the reply has none). A file that cannot be opened fails before the request.
    // `progress` (borrowed, may be null) sees the bytes sent and may cancel, which then throws.
    nubokit::Sx3UploadResult upload(const nubokit::SX3UploadAuthInfo& auth, const nubokit::File& file,
                                    ApiProcessResult* progress);

    // The multipart upload in parts of 5 MiB, resumed after the last part confirmed when the resume map holds a
    // record for `key` (the writers pass the file's SHA-1) made under the same object key; a record of another
    // object key is dropped and aborted at the store first, and the upload starts afresh. A NuboException
    // after the start stores the record (upload id and the parts confirmed so far) and passes on; a failed
    // start stores nothing. The file is read at the length it had when the call began: a shorter read fails.
    // `session` signs the step requests.
    void uploadBigFile(const nubokit::Session& session, const nubokit::SX3UploadAuthInfo& auth,
                       const nubokit::File& file, std::string key, ApiProcessResult* progress);

    // The store requests of a multipart upload.
    // The new upload's id; NuboException when the reply names none.
    std::string initMutiPartUpload(const nubokit::SX3UploadAuthInfo& auth);
    // Sends `size` bytes of `data` as part `partNumber`; answers its ETag without quotes. `offset` (the file
    // bytes before this part) and `total` (the file's length) place the part's progress in the whole file.
    std::string uploadPart(const nubokit::Sx3BlockUploadInfo& step, int partNumber, const char* data, int size,
                           ApiProcessResult* progress, long long offset, long long total);
    void completeMutipartUpload(const nubokit::Sx3BlockUploadInfo& step, const std::vector<std::string>& partEtags);
    void abortMutiPartUpload(const nubokit::Sx3BlockUploadInfo& step);

    // Drops the key's resume record and then aborts that upload at the store. Never throws: a failed abort
    // leaves the parts on the store, and the record is gone all the same. Sends nothing for a key without one.
    void cancel(const nubokit::Session& session, std::string key);
    // Whether the resume map holds a record for the key.
    bool isContinueUpload(std::string key);

    // The body of the complete request: the parts numbered from 1, each ETag in double quotes.
    static std::string completeBody(const std::vector<std::string>& partEtags);

    static constexpr long long PART_SIZE = 0x500000;

private:
    std::string* m_proxy;
};

#endif
