/*
 * Takes the bytes that clients send to three object stores, checks each request against what was
 * issued for it, and keeps accepted content in StoreUploads, where a commit later finds it by
 * digest or plan. Sx3 takes an object in one PUT, or runs start, parts and complete under one
 * upload id. Qiniu takes blocks first and joins them when the list of their ctx values arrives. Jv
 * takes the enciphered blocks of a plan made beforehand. The handlers hold no state of their own,
 * so only the upload id, ctx or file_meta ties the steps of one upload together.
 */
#include "store/upload_endpoints.h"

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"
#include "store/store_crypto.h"
#include "store/store_uploads.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace emulator {

namespace {

// Both the largest body mkblk takes and the length by which qiniuEtag cuts content, so another
// value would also change the etags of larger files.
const size_t QINIU_BLOCK_SIZE = 4 * 1024 * 1024;

HttpResponse storeError(int status, const std::string& code, const std::string& message)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "application/xml");
    response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message +
        "</Message></Error>";
    return response;
}

HttpResponse xmlReply(const std::string& document)
{
    HttpResponse response;
    response.setHeader("Content-Type", "application/xml");
    // No line break after the root element: the document ends with ">".
    response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document;
    return response;
}

bool isDigits(const std::string& text)
{
    // At most eleven digits pass, so std::stoull and std::stoll in serveQiniuUpload can neither
    // throw on the text nor overflow 64 bits.
    return !text.empty() && text.size() < 12 && text.find_first_not_of("0123456789") == std::string::npos;
}

unsigned long crc32Of(const std::string& bytes)
{
    // The inner call with a null buffer yields zlib's starting value. crc32_z takes a size_t
    // length, so the size is not narrowed.
    return ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// The Sx3 object key after "/u/"; empty when the path is not an object's.
std::string sx3Key(const HttpRequest& request)
{
    const std::string path = request.path();
    return path.rfind("/u/", 0) == 0 ? percentDecode(path.substr(3), false) : std::string();
}

// Recomputes the signature that sx3Authorisation handed out, over the method, Content-Type, date
// and full target. The target includes the query, so an authorisation for part 1 does not fit part
// 2, nor one for a PUT a DELETE.
bool sx3Signed(const Call& call)
{
    const HttpRequest& request = call.request;
    const std::string date = request.headerOr("date");
    return withinStoreSkew(date, call.services.now()) &&
        constantTimeEquals(
               request.headerOr("authorization"),
               call.services.uploads.signSx3(request.method, request.headerOr("Content-Type"), date, request.target));
}

HttpResponse etagReply(const std::string& md5)
{
    HttpResponse response;
    response.setHeader("ETag", "\"" + md5 + "\"");
    return response;
}

// The ETags of a complete request's body, read exactly: the root element, then for n = 1, 2, ... one
// <Part><PartNumber>n</PartNumber><ETag>"..."</ETag></Part> each, nothing else and no blank anywhere.
std::optional<std::vector<std::string>> completeEtags(const std::string& body)
{
    const std::string open = "<CompleteMultipartUpload>";
    const std::string close = "</CompleteMultipartUpload>";
    if (body.size() < open.size() + close.size() || body.compare(0, open.size(), open) != 0 ||
        body.compare(body.size() - close.size(), close.size(), close) != 0)
        return std::nullopt;
    std::vector<std::string> etags;
    // `at` moves from the end of the opening tag to `end`, where the closing tag starts. A body of
    // just the two tags gives an empty list, not nullopt.
    size_t at = open.size();
    const size_t end = body.size() - close.size();
    while (at < end) {
        // The expected number comes from the count so far, so parts listed as 1, 3 or as 2, 1 fail
        // at the first one out of step.
        const std::string head = "<Part><PartNumber>" + std::to_string(etags.size() + 1) + "</PartNumber><ETag>";
        if (body.compare(at, head.size(), head) != 0)
            return std::nullopt;
        at += head.size();
        const size_t tail = body.find("</ETag></Part>", at);
        if (tail == std::string::npos || tail > end)
            return std::nullopt;
        // The quotation marks around the ETag stay in the text, in the form etagReply sent them.
        etags.push_back(body.substr(at, tail - at));
        // 14 is the length of "</ETag></Part>".
        at = tail + 14;
    }
    return etags;
}

// Stores the body as a whole object. The write comes first because it yields the digests that the
// held object, the ETag and the optional JSON body are made from.
HttpResponse serveSx3Single(Call& call, const std::string& key)
{
    const StoredBytes content = call.services.uploads.files().write(call.request.body);
    call.services.uploads.hold(HeldObject{"sx3", key, content});
    HttpResponse response = etagReply(content.md5);
    if (call.request.headerOr("x-sxs-newfilename-in-body") == "true") {
        response.setHeader("Content-Type", "application/json");
        response.body = "{\"newfilename\":\"" + content.sha1 + "\"}";
    }
    return response;
}

// Joins the listed parts into one object held under "sx3", the same store name a single PUT uses,
// so a commit finds either kind alike. The ETag in the reply is the md5 of the joined content.
HttpResponse serveSx3Complete(Call& call, const std::string& key, const std::string& uploadId)
{
    auto etags = completeEtags(call.request.body);
    if (!etags)
        return storeError(400, "MalformedXML", "The XML you provided was not well-formed.");
    std::string why;
    auto bytes = call.services.uploads.joinParts(uploadId, *etags, why);
    if (!bytes)
        return storeError(400, "InvalidPart", why);
    // The upload ends only after a successful join; both refusals above return before this,
    // without ending it.
    call.services.uploads.endMultipart(uploadId);
    call.services.uploads.hold(HeldObject{"sx3", key, *bytes});
    return xmlReply("<CompleteMultipartUploadResult><Key>" + key + "</Key><ETag>\"" + bytes->md5 +
                    "\"</ETag></CompleteMultipartUploadResult>");
}

} // namespace

std::string qiniuEtag(const StoredBytes& content)
{
    const long long blockSize = static_cast<long long>(QINIU_BLOCK_SIZE);
    // Exactly 4 MiB still takes this branch, and so does empty content; one byte more gives two
    // blocks and the other prefix.
    if (content.size <= blockSize)
        return base64UrlEncode(std::string(1, '\x16') + sha1Raw(ObjectFiles::read(content, 0, blockSize)));
    std::string digests;
    // 9 MiB is read at offsets 0, 4 MiB and 8 MiB, which gives three digests of 20 bytes. The
    // SHA-1 of those 60 bytes plus the prefix is 21 bytes, or 28 Base64 characters.
    for (long long offset = 0; offset < content.size; offset += blockSize)
        digests += sha1Raw(ObjectFiles::read(content, offset, blockSize));
    return base64UrlEncode(std::string(1, '\x96') + sha1Raw(digests));
}

HttpResponse serveSx3Upload(Call& call)
{
    const HttpRequest& request = call.request;
    const std::string key = sx3Key(request);
    if (key.empty())
        return storeError(404, "NoSuchKey", "The specified key does not exist.");
    if (!sx3Signed(call))
        return storeError(403, "SignatureDoesNotMatch", "The request signature we calculated does not match.");
    // The signature alone does not settle this: sx3Step signs whatever content_type its caller
    // names, so a request can be correctly signed for another type and still be refused here.
    if (request.headerOr("Content-Type") != "application/octet-stream")
        return storeError(400, "InvalidArgument", "Content-Type is not the one the authorisation names.");
    auto query = request.queryParameters();
    const std::string uploadId = query["uploadId"];
    // Requests without a query are the single PUT and the POST that starts a multipart upload. The
    // URLs sx3Step makes carry an uploadId and go on below.
    if (request.rawQuery().empty()) {
        if (request.method == "PUT")
            return serveSx3Single(call, key);
        if (request.method == "POST")
            return xmlReply("<InitiateMultipartUploadResult><Bucket>kwel-files</Bucket><Key>" + key +
                            "</Key><UploadId>" + call.services.uploads.startMultipart(key) +
                            "</UploadId></InitiateMultipartUploadResult>");
        return storeError(405, "MethodNotAllowed", request.method + " is not allowed here");
    }
    auto uploadKey = call.services.uploads.multipartKey(uploadId);
    // An upload id counts only under the key it was started for, so the path and the id have to
    // name the same object.
    if (!uploadKey || *uploadKey != key)
        return storeError(404, "NoSuchUpload", "The specified upload does not exist.");
    // A PUT whose partNumber is missing or not a number falls through to the 405 at the end.
    if (request.method == "PUT" && isDigits(query["partNumber"])) {
        const int number = std::atoi(query["partNumber"].c_str());
        // Part numbers start at 1, as completeEtags counts them. A part of exactly 64 MiB is still
        // taken.
        if (number < 1 || request.body.size() > 64u * 1024 * 1024)
            return storeError(400, "InvalidArgument", "The part cannot be taken.");
        const StoredBytes part = call.services.uploads.files().write(request.body);
        if (!call.services.uploads.putPart(uploadId, number, part))
            return storeError(400, "InvalidArgument", "The part cannot be taken.");
        return etagReply(part.md5);
    }
    if (request.method == "POST")
        return serveSx3Complete(call, key, uploadId);
    if (request.method == "DELETE") {
        call.services.uploads.endMultipart(uploadId);
        HttpResponse response;
        response.status = 204;
        return response;
    }
    return storeError(405, "MethodNotAllowed", request.method + " is not allowed here");
}

HttpResponse serveQiniuUpload(Call& call)
{
    const HttpRequest& request = call.request;
    const std::string authorization = request.headerOr("Authorization");
    // The token decides the key the object is held under; the request path has no say in it. 8 is
    // the length of "UpToken ".
    auto key = authorization.rfind("UpToken ", 0) == 0 ? call.services.uploads.qiniuKeyOf(authorization.substr(8))
                                                       : std::nullopt;
    if (request.method != "POST")
        return notFoundPage();
    if (!key)
        return jsonReply(QJsonObject{{"error", "bad token"}}, 401);
    const std::string path = request.path();
    const std::string& body = request.body;
    if (path.rfind("/mkblk/", 0) == 0) {
        const std::string size = path.substr(7);
        // The size in the path has to equal the body's length. isDigits stands first because
        // std::stoull throws on text without a number.
        if (!isDigits(size) || std::stoull(size) != body.size() || body.empty() || body.size() > QINIU_BLOCK_SIZE)
            return jsonReply(QJsonObject{{"error", "bad block size"}}, 400);
        // The ctx is the handle by which mkfile names this block later. The offset equals the
        // body's length because a block arrives whole in one request.
        return jsonReply(
            QJsonObject{{"ctx", qs(call.services.uploads.putBlock(call.services.uploads.files().write(body)))},
                        {"checksum", qs(base64UrlEncode(sha1Raw(body)))},
                        {"crc32", static_cast<double>(crc32Of(body))},
                        {"offset", static_cast<double>(body.size())},
                        {"host", qs(call.services.roleUrl("qiniuUp"))}});
    }
    if (path.rfind("/mkfile/", 0) == 0) {
        const std::string size = path.substr(8);
        std::vector<StoredBytes> blocks;
        long long total = 0;
        size_t start = 0;
        // The body is a comma-separated list of ctx values in file order. For "a,b" start goes 0,
        // 2, 4 and the loop ends, as 4 is past the length 3. An empty body lists no blocks, so
        // only a size of 0 can pass below.
        while (!body.empty() && start <= body.size()) {
            // Without the clamp to the body's length, a last ctx with no comma after it would make
            // comma + 1 wrap to 0 and the loop start over.
            const size_t comma = std::min(body.find(',', start), body.size());
            auto block = call.services.uploads.block(body.substr(start, comma - start));
            if (!block)
                return jsonReply(QJsonObject{{"error", "unknown ctx"}}, 400);
            blocks.push_back(*block);
            total += block->size;
            start = comma + 1;
        }
        if (!isDigits(size) || std::stoll(size) != total)
            return jsonReply(QJsonObject{{"error", "the size is not the blocks' size"}}, 400);
        const StoredBytes content = call.services.uploads.files().join(blocks);
        call.services.uploads.hold(HeldObject{"qn", *key, content});
        // The hash is taken over the joined content cut anew at 4 MiB, so it does not depend on
        // how the client sized its blocks.
        return jsonReply(QJsonObject{{"hash", qs(qiniuEtag(content))}, {"key", qs(*key)}, {"sha1", qs(content.sha1)}});
    }
    return jsonReply(QJsonObject{{"error", "no such request"}}, 404);
}

HttpResponse serveJvUpload(Call& call)
{
    const HttpRequest& request = call.request;
    if (request.method != "POST" || request.path() != "/upload_block_chunk")
        return notFoundPage();
    auto query = request.queryParameters();
    auto plan = call.services.uploads.jvPlan(query["file_meta"]);
    if (!plan)
        return errorReply(400, "InvalidArgument", "unknown file_meta");
    size_t index = 0;
    // The block's position in the plan selects its expected size and digests as well as its commit
    // meta, so these lists share one order.
    while (index < plan->blockMetas.size() && plan->blockMetas[index] != query["block_meta"])
        ++index;
    if (index == plan->blockMetas.size())
        return errorReply(400, "InvalidArgument", "unknown block_meta");
    if (query["chunk_pos"] != "0")
        return errorReply(400, "InvalidArgument", "a block goes whole, from chunk_pos 0");
    const std::string& body = request.body;
    // The client sends the CRC-32 of the enciphered body as a signed 32-bit number: 0xCBF43926 is
    // expected as -873187034, not 3421780262.
    const int sum = static_cast<int>(static_cast<unsigned int>(crc32Of(body)));
    if (query["body_sum"] != std::to_string(sum))
        return errorReply(400, "InvalidArgument", "body_sum is not the body's signed CRC-32");
    const QJsonObject& expected = plan->blocks[index];
    if (body.size() > JV_BLOCK_SIZE || static_cast<double>(body.size()) != expected.value("size").toDouble())
        return errorReply(400, "InvalidArgument", "the block's size is not the plan's");
    // RC4 keeps the length, so the size could be checked on the body as sent, but the plan's
    // digests are of the plain bytes.
    const std::string plain = rc4(plan->secureKey, body);
    if (sha1Hex(plain) != expected.value("sha1").toString().toStdString() ||
        md5Hex(plain) != expected.value("md5").toString().toStdString())
        return errorReply(400, "InvalidArgument", "the deciphered block does not have the plan's digests");
    // The plain bytes are kept, so joining the blocks at commit gives the file itself.
    call.services.uploads.putJvBlock(plan->fileMeta, index, call.services.uploads.files().write(plain));
    // The plan's answer leaves commit_meta empty; the client learns it here, once the block is
    // stored, and has to return all of them in plan order to commit.
    return jsonReply(QJsonObject{{"stat", "BLOCK_COMPLETED"}, {"commit_meta", qs(plan->commitMetas[index])}});
}

} // namespace emulator
