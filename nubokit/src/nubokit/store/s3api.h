#ifndef NUBOKIT_STORE_S3API_H
#define NUBOKIT_STORE_S3API_H

// The S3 store's client: a signed PUT of a whole file with the temporary credentials that the service issued
// for it (signature version 2), and the download of an object from a URL that the service issued. A writer
// or reader makes one for each transfer, on the stack; every operation blocks the calling thread. No
// credential is built in: keys and token come from the service's answer, and the endpoint from the
// deployment settings (s3Endpoint).

#include <string>

#include "nubokit/api/apirequest.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

class ApiProcessResult;

class S3Api : public ApiRequest {
public:
    S3Api();
    ~S3Api() override;

    // Puts `file` as the object `auth.key` of `auth.bucket`, over https://<bucket>.<s3Endpoint>/<key>, and
    // returns the ETag of the stored object without its quotes (nubokit::etagOf), or "" when the reply has
    // none. A file that cannot be read, or a deployment without s3Endpoint, fails before any request. Throws
    // the NuboException family: the
    // executor's transport and reply exceptions (an S3 error document as NuboXmlException with its Code).
    // `progress` (borrowed, may be null) sees the bytes sent and may cancel, which then throws. `md5` is the
    // file's MD5 in hex when the caller took it already; otherwise (or when it is not 32 hex digits) the
    // upload reads the file for it before the transfer.
    std::string upload(const nubokit::S3UploadAuthInfo& auth, const nubokit::File& file, ApiProcessResult* progress,
                       const std::string& md5 = std::string());

    // The string to sign: verb, Content-MD5, content type, date, "x-amz-security-token:" + token, each on a
    // line of its own, then "/" + bucket + "/" + the object key as it stands in the URL (no line feed after).
    static std::string makeS3CanonicalString(const std::string& verb, const std::string& contentMd5,
                                             const std::string& contentType, const std::string& date,
                                             const std::string& securityToken, const std::string& bucket,
                                             const std::string& objectKey);

    // An object key as it goes into the URL and the signed resource: each "/"-separated segment one RFC 3986
    // segment (nubokit::encodePathSegment), the slashes kept.
    static std::string encodeObjectKey(const std::string& key);

    // Fetches `url` into a temporary file (emptied first: S3 downloads do not resume) and moves it onto
    // `path` once `check` (none: no check) passed, under the target's lock (nubokit::checkAndMove); the check
    // is handed the `digest` of the bytes, taken as they were written. Returns when the file is in place or
    // `progress` reported a cancel; throws NuboHttpException for connection, time-out and broken-transfer
    // failures and NuboException "S3 DownLoad Fail." for any other failure, a reply outside 2xx included.
    void download(const std::string& url, std::string& path, ApiProcessResult* progress,
                  const nubokit::DownloadCheck& check = nubokit::DownloadCheck(),
                  nubokit::DigestKind digest = nubokit::DigestKind::Sha1);
};

#endif
