/*
 * Signs and sends a whole file to an S3 bucket in one PUT, and fetches objects through a temporary
 * file that replaces the target at the end. The upload first settles the MD5, date and encoded
 * key, signs them together, then repeats the same values in the URL and headers, since the store
 * recomputes the signature from what it receives. The download holds the target's lock from before
 * the temporary file is made until after it is gone.
 */
#include "nubokit/store/s3api.h"

#include "exception/nuboexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/store/downloaddigest.h"
#include "utils/base64.h"
#include "utils/codec.h"
#include "utils/deployment.h"
#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

#include <memory>

namespace {

// Both signed and sent as a header, so the two uses must stay the same string.
const char* const CONTENT_TYPE = "text/plain";
const size_t DIGEST_BLOCK = 0x400000;
const char* const DOWNLOAD_FAILED = "S3 DownLoad Fail.";

} // namespace

S3Api::S3Api() = default;

S3Api::~S3Api() = default;

std::string S3Api::makeS3CanonicalString(const std::string& verb, const std::string& contentMd5,
                                         const std::string& contentType, const std::string& date,
                                         const std::string& securityToken, const std::string& bucket,
                                         const std::string& objectKey)
{
    // The token's line stands between the date and the resource, as signature version 2 wants its
    // x-amz headers; a changed line break or order gives another signature.
    return verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\nx-amz-security-token:" + securityToken +
        "\n/" + bucket + "/" + objectKey;
}

std::string S3Api::encodeObjectKey(const std::string& key)
{
    std::string encoded;
    size_t start = 0;
    for (;;) {
        // "a b/c" gives "a%20b", "/" and "c". A key ending in a slash ends with an empty segment,
        // as a start equal to the key's length is still valid for substr.
        const size_t slash = key.find('/', start);
        encoded += nubokit::encodePathSegment(key.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) {
            return encoded;
        }
        encoded += '/';
        start = slash + 1;
    }
}

std::string S3Api::upload(const nubokit::S3UploadAuthInfo& auth, const nubokit::File& file, ApiProcessResult* progress,
                          const std::string& md5)
{
    const std::string endpoint = Deployment::s3Endpoint();
    if (endpoint.empty()) {
        throw NuboException("the deployment settings name no S3 endpoint (s3Endpoint)");
    }
    std::string digest;
    // 32 hex digits become the 16 raw bytes that Content-MD5 carries in Base64. The length is
    // tested first, so shorter or longer hex leads to hashing the file instead.
    if (md5.size() != 32 || !nubokit::fromHexString(md5, digest)) {
        MD5 computed;
        if (!nubokit::travelFileBlockContent(file.path(), DIGEST_BLOCK, nubokit::md5Visitor, &computed)) {
            throw NuboException("upload file cannot be read: " + file.path());
        }
        digest.assign(reinterpret_cast<const char*>(computed.digest()), static_cast<size_t>(computed.digestSize()));
    }
    const std::string contentMd5 =
        nubokit::encode(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
    // Taken once, and after any hashing of the file: the signed date and the Date header must be
    // identical, and the store refuses one that is too old.
    const std::string date = nubokit::makeGMTNow();
    const std::string key = encodeObjectKey(auth.key);
    const std::string toSign =
        makeS3CanonicalString("PUT", contentMd5, CONTENT_TYPE, date, auth.sessiontoken, auth.bucket, key);
    const std::string mac = nubokit::hmacSha1(auth.secretkey, toSign);
    const std::string signature = nubokit::encode(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
    const std::string host = auth.bucket + "." + endpoint;

    Request request("upload");
    request.url("https://" + host + "/" + key);
    request.addHeader("Content-Type", CONTENT_TYPE);
    request.addHeader("Date", date);
    request.addHeader("Host", host);
    request.addHeader("Content-MD5", contentMd5);
    request.addHeader("Authorization", "AWS " + auth.accesskey + ":" + signature);
    request.addHeader("x-amz-security-token", auth.sessiontoken);
    // The access key stays readable; what signs with it and what it signs do not.
    request.addSecretValue(auth.secretkey).addSecretValue(auth.sessiontoken).addSecretValue(signature);
    if (progress) {
        request.addProcessBar(progress, true, 0, file.length());
    }
    request.put(RequestBody(CONTENT_TYPE, file.path(), RequestBody::BODY_TYPE_FILE_ONLY));
    JsonQtDoc doc;
    // A failed request throws here; on success the ETag is read from the headers and the parsed
    // body goes unused.
    const Response response = execute(request, doc);
    return nubokit::etagOf(response.responseHeaders());
}

void S3Api::download(const std::string& url, std::string& path, ApiProcessResult* progress,
                     const nubokit::DownloadCheck& check, nubokit::DigestKind digest)
{
    if (!nubokit::isTransferUrl(url)) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    // Declared before the temporary file, so it is released after that file's cleanup and the next
    // transfer to this target finds the name free. It is not held only when a cancel ended the
    // wait.
    nubokit::TargetLock lock(path, progress);
    if (!lock.held()) {
        return;
    }
    // S3 downloads do not resume: what a transfer leaves is of no use to the next one.
    nubokit::TemporaryFile temporary(path, nubokit::S3_PARTIAL_FILE_NAME, false);
    if (!temporary.open()) {
        throw NuboException(DOWNLOAD_FAILED);
    }
    Request request("download");
    request.url(url);
    if (progress) {
        request.addProcessBar(progress, false, 0, 0);
    }
    request.get();
    // Only what a check looks at is hashed.
    std::unique_ptr<nubokit::DownloadDigest> written(check ? new nubokit::DownloadDigest(digest) : nullptr);
    request.setBodyObserver(written.get());
    const Response response = request.download(temporary.descriptor());
    // Asked before the reply is judged, so that a cancelled transfer returns normally instead of
    // failing; the temporary file is removed on the way out.
    if (progress && progress->isCanceled()) {
        return;
    }
    // An unsuccessful reply never reaches the check. A cancel seen inside checkAndMove counts as
    // true and returns normally, false means the move failed, and what the check throws passes on
    // unchanged.
    if (!response.isSuccessful() || !nubokit::checkAndMove(temporary, check, written.get(), progress)) {
        throw NuboException(DOWNLOAD_FAILED);
    }
}
