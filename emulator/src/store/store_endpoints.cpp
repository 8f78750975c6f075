// The object stores: Sx3, Qiniu, S3 and the jv block store, each on its own role, and the control endpoints
// that put cloud files into them.
//
//   sx3, qiniu   GET /o/{key}                 the object, with ranges (206, 416)
//   s3           GET /{key}, PUT /{key}       on the bucket's host "<bucket>.s3.kwel.localhost"; a PUT needs the
//                                             issued credentials: signature version 2, the session token, a
//                                             Date within 15 minutes and a Content-MD5 that fits the body
//   jv           GET /blocks/{key}/{index}    one 4 MiB block, RC4-enciphered under the file's secure key
//   sx3, qiniu, qiniuUp, jv: uploads (store_uploads.cpp)
//   control      POST /files                  add a cloud file; answers its record
//                POST /s3/credentials         {"key"?}: credentials for one S3 upload

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"
#include "store/cloud_files.h"
#include "store/store_crypto.h"
#include "store/upload_endpoints.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace emulator {

namespace {

// The object with its range applied: 200 without a Range header (or with one that is not "bytes=a-[b]"),
// 206 for a range that starts inside the object, 416 for one that does not. The body is `bytes`, or read from
// the stored file as it is sent.
HttpResponse objectReply(const HttpRequest& request, const StoredBytes& content,
                         const std::optional<std::string>& bytes = std::nullopt)
{
    HttpResponse response;
    response.setHeader("Content-Type", "application/octet-stream");
    response.setHeader("Accept-Ranges", "bytes");
    response.setHeader("ETag", "\"" + content.md5 + "\"");
    const std::string* range = request.header("Range");
    long long first = -1;
    long long last = -1;
    if (range && range->rfind("bytes=", 0) == 0) {
        std::string bounds = range->substr(6);
        size_t dash = bounds.find('-');
        std::string from = bounds.substr(0, dash);
        std::string to = dash == std::string::npos ? std::string() : bounds.substr(dash + 1);
        if (dash != std::string::npos && !from.empty() && from.find_first_not_of("0123456789") == std::string::npos &&
            to.find_first_not_of("0123456789") == std::string::npos) {
            first = std::stoll(from);
            last = to.empty() ? -1 : std::stoll(to);
        }
    }
    const long long size = content.size;
    if (first >= size) {
        response.status = 416;
        response.setHeader("Content-Range", "bytes */" + std::to_string(size));
        return response;
    }
    long long length = size;
    if (first >= 0) {
        if (last < 0 || last >= size)
            last = size - 1;
        length = last - first + 1;
        response.status = 206;
        response.setHeader("Content-Range",
                           "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    }
    first = std::max(first, 0LL);
    if (bytes) {
        response.body = bytes->substr(static_cast<size_t>(first), static_cast<size_t>(length));
        return response;
    }
    response.bodyFile = ObjectFiles::slice(content, first, length);
    if (!response.bodyFile)
        throw std::runtime_error("a stored object has gone: " + content.path);
    return response;
}

HttpResponse s3Error(int status, const std::string& code, const std::string& message)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "application/xml");
    response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message +
        "</Message><RequestId>0</RequestId></Error>";
    return response;
}

// The key after the prefix, decoded; nullopt when the path does not start with it or the key is empty.
std::optional<std::string> keyAfter(const HttpRequest& request, const std::string& prefix)
{
    std::string path = request.path();
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return percentDecode(path.substr(prefix.size()), false);
}

HttpResponse serveObjects(Call& call)
{
    if (call.request.method != "GET")
        return errorReply(405, "MethodNotAllowed", call.request.method + " is not allowed here");
    auto key = keyAfter(call.request, "/o/");
    auto content = key ? call.services.cloudFiles.object(call.request.role, *key) : std::nullopt;
    return content ? objectReply(call.request, *content) : notFoundPage();
}

HttpResponse s3Put(Call& call, const std::string& bucket, const std::string& key)
{
    const HttpRequest& request = call.request;
    const std::string authorization = request.headerOr("Authorization");
    const size_t colon = authorization.rfind(':');
    if (authorization.rfind("AWS ", 0) != 0 || colon == std::string::npos)
        return s3Error(403, "AccessDenied", "Signature version 2 is required");
    auto credentials = call.services.cloudFiles.s3Credentials(authorization.substr(4, colon - 4));
    if (!credentials)
        return s3Error(403, "InvalidAccessKeyId", "The access key id does not exist in our records.");
    if (!constantTimeEquals(request.headerOr("x-amz-security-token"), credentials->sessionToken))
        return s3Error(403, "InvalidToken", "The provided token is malformed or otherwise invalid.");
    const std::string date = request.headerOr("Date");
    if (!withinStoreSkew(date, call.services.now()))
        return s3Error(403, "RequestTimeTooSkewed", "The difference between the request time and now is too large.");
    const std::string contentMd5 = request.headerOr("Content-MD5");
    auto md5 = base64Decode(contentMd5);
    if (!md5 || toHex(*md5) != md5Hex(request.body))
        return s3Error(400, "BadDigest", "The Content-MD5 you specified did not match what we received.");
    const std::string stringToSign = "PUT\n" + contentMd5 + "\n" + request.headerOr("Content-Type") + "\n" + date +
        "\nx-amz-security-token:" + credentials->sessionToken + "\n/" + bucket + request.path();
    if (!constantTimeEquals(authorization.substr(colon + 1),
                            base64Encode(hmacSha1(credentials->secretKey, stringToSign))))
        return s3Error(403, "SignatureDoesNotMatch", "The request signature we calculated does not match.");
    if (bucket != credentials->bucket || key != credentials->key)
        return s3Error(403, "AccessDenied", "These credentials are for another object.");
    const StoredBytes content = call.services.files.write(request.body);
    call.services.cloudFiles.putObject("s3", bucket + "/" + key, content);
    call.services.uploads.hold(HeldObject{"s3", key, content});
    HttpResponse response;
    response.setHeader("ETag", "\"" + content.md5 + "\"");
    return response;
}

HttpResponse serveS3(Call& call)
{
    std::string host = call.request.headerOr("Host");
    host = host.substr(0, host.find(':'));
    const std::string suffix = bucketHost("");
    if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0)
        return notFoundPage(); // buckets are addressed by their host name only
    const std::string bucket = host.substr(0, host.size() - suffix.size());
    auto key = keyAfter(call.request, "/");
    if (!key)
        return s3Error(400, "InvalidRequest", "An object key is required.");
    if (call.request.method == "PUT")
        return s3Put(call, bucket, *key);
    if (call.request.method != "GET")
        return s3Error(405, "MethodNotAllowed", call.request.method + " is not allowed here");
    auto content = call.services.cloudFiles.object("s3", bucket + "/" + *key);
    return content ? objectReply(call.request, *content)
                   : s3Error(404, "NoSuchKey", "The specified key does not exist.");
}

HttpResponse serveJvBlocks(Call& call)
{
    auto rest = keyAfter(call.request, "/blocks/");
    size_t slash = rest ? rest->rfind('/') : std::string::npos;
    if (call.request.method != "GET" || slash == std::string::npos)
        return notFoundPage();
    std::string index = rest->substr(slash + 1);
    auto file = call.services.cloudFiles.findByObjectKey(rest->substr(0, slash));
    if (!file || index.empty() || index.size() > 6 || index.find_first_not_of("0123456789") != std::string::npos)
        return notFoundPage();
    const long long offset = std::stoll(index) * static_cast<long long>(JV_BLOCK_SIZE);
    if (offset >= file->content.size && !(offset == 0 && file->content.size == 0))
        return notFoundPage();
    // One block is what a request may hold in memory.
    const std::string block =
        rc4(file->secureKey, ObjectFiles::read(file->content, offset, static_cast<long long>(JV_BLOCK_SIZE)));
    StoredBytes enciphered;
    enciphered.size = static_cast<long long>(block.size());
    enciphered.md5 = md5Hex(block);
    return objectReply(call.request, enciphered, block);
}

HttpResponse addCloudFile(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return errorReply(400, "InvalidArgument", "the body is not a JSON object");
    std::string error;
    auto file = call.services.cloudFiles.add(*body, error);
    if (!file)
        return errorReply(400, "InvalidArgument", error);
    QJsonObject record{{"fileid", qs(file->fileId)},
                       {"store", qs(file->store)},
                       {"sha1", qs(file->sha1)},
                       {"size", static_cast<double>(file->content.size)},
                       {"url", qs(call.services.cloudFiles.url(*file, call.services.ports))}};
    if (file->role() == "jv")
        record["secure_key"] = qs(file->secureKey);
    return okReply(record);
}

void registerStoreEndpoints(Router& router)
{
    // Reads here, uploads in store_uploads.cpp.
    auto readsOr = [](EndpointHandler reads, EndpointHandler uploads) {
        return [reads, uploads](Call& call) { return call.request.method == "GET" ? reads(call) : uploads(call); };
    };
    router.addRole("sx3", readsOr(serveObjects, serveSx3Upload));
    router.addRole("qiniu", readsOr(serveObjects, serveQiniuUpload));
    router.addRole("qiniuUp", serveQiniuUpload);
    router.addRole("s3", serveS3);
    router.addRole("jv", readsOr(serveJvBlocks, serveJvUpload));
    router.add("control", "POST", "/files", Signing::None, addCloudFile);
    router.add("control", "POST", "/s3/credentials", Signing::None, [](Call& call) {
        auto body = jsonBody(call.request);
        if (!body)
            return errorReply(400, "InvalidArgument", "the body is not a JSON object");
        return okReply(
            call.services.cloudFiles.issueS3Credentials(body->value("key").toString().toStdString()).toJson());
    });
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerStoreEndpoints);

} // namespace emulator
