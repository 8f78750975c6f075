// The Kwel table's "upload" and "commit" handlers, and the control endpoint of the upload switches.
//
// "upload": the univ upload request answers an authorisation for the store it names when that is one a
// writer asks for ("bigsx3_sx3": a single Sx3 PUT up to 5 MiB, multipart above; "qn"; "s3"), with "exist" when
// that store already holds the SHA-1; the Sx3 step request answers the signed URL of one step of a multipart
// upload it started; the block request answers a jv plan for its "blockinfos". "commit": the v3 commit, the
// roaming block commit and the roaming S3 commit make a cloud file of an object that the named store holds
// with the committed digest and size (jv: every block of the plan, whose commit metas come back in order).
// Requests of ids the emulator never issued (another store text, an unknown upload id, no blocks, a digest
// it never saw) answer the row's reply file.
//
//   control  PUT /uploads/switches  {"exist"?, "fname"?, "objectKey"?, "sx3Store"?}: what the next upload
//                                    answers say (POST /reset clears them)

#include "core/crypto.h"
#include "core/replies.h"
#include "http/http_message.h"
#include "kwel/operation_table.h"

#include <QJsonArray>

#include <ctime>

namespace emulator {

namespace {

const long long PART_SIZE = 5 * 1024 * 1024;
const char* const SX3_CONTENT_TYPE = "application/octet-stream";

std::string text(const QJsonObject& body, const char* name)
{
    return body.value(name).toString().toStdString();
}

// The store that holds the bytes a commit or an answer names: both Sx3 ways share one.
std::string holderOf(const std::string& store)
{
    return store == "bigsx3" ? "sx3" : store;
}

// An Sx3 request the authorisation is made for: its URL, and the signed header values.
QJsonObject sx3Authorisation(Call& call, const std::string& method, const std::string& target,
                             const std::string& contentType)
{
    const std::string date = httpDate(call.services.now());
    return QJsonObject{{"authorization", qs(call.services.uploads.signSx3(method, contentType, date, target))},
                       {"date", qs(date)},
                       {"content_type", qs(contentType)},
                       {"bucket_name", "kwel-files"}};
}

HttpResponse univUpload(Call& call, const KwelOperation& operation, const QJsonObject& body)
{
    const std::string asked = text(body, "store");
    if (asked != "bigsx3_sx3" && asked != "qn" && asked != "s3")
        return jsonReply(operation.fixture());
    const UploadSwitches switches = call.services.uploads.switches();
    const std::string sha1 = text(body, "sha1");
    const long long size = static_cast<long long>(body.value("size").toDouble());
    std::string store = asked;
    if (asked == "bigsx3_sx3")
        store = !switches.sx3Store.empty() ? switches.sx3Store : (size > PART_SIZE ? "bigsx3" : "sx3");

    QJsonObject uploadinfo{{"store", qs(store)}};
    if (store == "sx3" || store == "bigsx3") {
        const std::string key = switches.objectKey.empty() ? "objects/" + sha1 : switches.objectKey;
        const std::string target = "/u/" + encodeObjectKey(key);
        QJsonObject auth = sx3Authorisation(call, store == "sx3" ? "PUT" : "POST", target, SX3_CONTENT_TYPE);
        auth["upload_url"] = qs(call.services.roleUrl("sx3") + target);
        auth["object_key"] = qs(key);
        auth["x-sxs-newfilename-in-body"] = true;
        uploadinfo["put_auth"] = auth;
    } else if (store == "qn") {
        uploadinfo["token"] = qs(call.services.uploads.qiniuToken("qn/" + sha1));
        uploadinfo["upload_url"] = qs(call.services.roleUrl("qiniu"));
        uploadinfo["expires"] = static_cast<double>(call.services.now() + 3600);
    } else {
        uploadinfo["uptoken"] = call.services.cloudFiles.issueS3Credentials("uploads/" + sha1).toJson();
        call.services.uploads.issue("uploads/" + sha1);
    }
    if (!switches.fname.empty()) {
        uploadinfo["exist_fname"] = true;
        uploadinfo["fname"] = qs(switches.fname);
    }
    const bool held =
        body.value("check_exist").toBool(true) && call.services.uploads.held(holderOf(store), sha1).has_value();
    call.services.uploads.issue(sha1);
    return okReply(QJsonObject{{"exist", switches.exist || held}, {"uploadinfo", uploadinfo}});
}

HttpResponse sx3Step(Call& call, const KwelOperation& operation, const QJsonObject& body)
{
    const std::string uploadId = text(body, "uploadid");
    auto key = call.services.uploads.multipartKey(uploadId);
    if (!key)
        return jsonReply(operation.fixture());
    if (text(body, "objectkey") != *key)
        return errorReply(400, "InvalidArgument", "objectkey is not the upload's");
    const std::string stage = text(body, "stage");
    const int partNumber = body.value("part_number").toInt(0);
    std::string method = "POST";
    std::string target = "/u/" + encodeObjectKey(*key) + "?uploadId=" + uploadId;
    if (stage == "uploading") {
        if (partNumber < 1)
            return errorReply(400, "InvalidArgument", "a part needs its number");
        method = "PUT";
        target = "/u/" + encodeObjectKey(*key) + "?partNumber=" + std::to_string(partNumber) + "&uploadId=" + uploadId;
    } else if (stage == "abort") {
        method = "DELETE";
    } else if (stage != "complete") {
        return errorReply(400, "InvalidArgument", "unknown stage");
    }
    QJsonObject uploadinfo = sx3Authorisation(call, method, target, text(body, "content_type"));
    uploadinfo["url"] = qs(call.services.roleUrl("sx3") + target);
    return okReply(QJsonObject{{"object_key", qs(*key)}, {"uploadinfo", uploadinfo}});
}

HttpResponse jvPlan(Call& call, const KwelOperation& operation, const QJsonObject& body)
{
    const QJsonArray blockinfos = body.value("blockinfos").toArray();
    if (blockinfos.isEmpty())
        return jsonReply(operation.fixture());
    double total = 0;
    for (const auto& block : blockinfos)
        total += block.toObject().value("size").toDouble();
    if (total != body.value("size").toDouble())
        return errorReply(400, "InvalidArgument", "size is not the blocks' sum");
    const StoreUploads::JvPlan plan = call.services.uploads.makeJvPlan(blockinfos);
    QJsonArray metas;
    for (const std::string& meta : plan.blockMetas)
        metas.append(QJsonObject{{"block_meta", qs(meta)}, {"commit_meta", ""}, {"is_existed", 0}});
    return okReply(QJsonObject{{"file_meta", qs(plan.fileMeta)},
                               {"secure_key", qs(plan.secureKey)},
                               {"node_urls", QJsonArray{qs(call.services.roleUrl("jv"))}},
                               {"block_metas", metas}});
}

HttpResponse upload(Call& call, const KwelOperation& operation)
{
    auto body = jsonBody(call.request);
    if (!body)
        return errorReply(400, "InvalidArgument", "the body is not a JSON object");
    if (operation.operation == "requestUnivUpload")
        return univUpload(call, operation, *body);
    if (operation.operation == "requestSx3BlockInfo")
        return sx3Step(call, operation, *body);
    return jvPlan(call, operation, *body);
}

// The object a commit names. nullopt with `why` set when the store does not hold it as committed; with `why`
// empty for a jv plan, or (`issued` false) an upload, that the emulator never issued (the table's canned
// commits).
std::optional<HeldObject> committedObject(Call& call, const QJsonObject& body, bool issued, std::string& why)
{
    const std::string store = text(body, "store");
    const std::string sha1 = text(body, "sha1");
    std::optional<HeldObject> object;
    if (store == "jv") {
        auto plan = call.services.uploads.jvPlan(text(body, "file_meta"));
        if (!plan)
            return std::nullopt;
        QJsonArray metas;
        for (const std::string& meta : plan->commitMetas)
            metas.append(QJsonObject{{"commit_meta", qs(meta)}});
        if (body.value("commit_metas").toArray() != metas || plan->received.size() != plan->blocks.size()) {
            why = "the commit metas are not the plan's, or a block is missing";
            return std::nullopt;
        }
        std::vector<StoredBytes> blocks;
        for (const auto& block : plan->received)
            blocks.push_back(block.second);
        object = HeldObject{"jv", plan->fileMeta, call.services.files.join(blocks)};
    } else {
        object = call.services.uploads.held(holderOf(store), sha1);
        if (!object) {
            if (issued)
                why = "store " + store + " holds no object with that digest";
            return std::nullopt;
        }
    }
    if (object->store != "s3" && object->content.sha1 != sha1)
        why = "sha1 is not the object's";
    else if (static_cast<double>(object->content.size) != body.value("size").toDouble())
        why = "size is not the object's";
    if (!why.empty())
        return std::nullopt;
    return object;
}

QJsonObject fileInfoV3(const CloudFile& file, const QJsonObject& body, std::time_t now)
{
    return QJsonObject{{"id", static_cast<double>(std::atoll(file.fileId.c_str()))},
                       {"groupid", static_cast<double>(std::atoll(file.groupId.c_str()))},
                       {"parentid", static_cast<double>(std::atoll(text(body, "parentid").c_str()))},
                       {"fname", body.value("name")},
                       {"fsize", static_cast<double>(file.content.size)},
                       {"ftype", "file"},
                       {"ctime", static_cast<double>(now)},
                       {"mtime", static_cast<double>(now)},
                       {"store", 3},
                       {"fver", 1},
                       {"fsha", qs(file.sha1)},
                       {"storeid", ""},
                       {"deleted", false},
                       {"secure_guid", body.value("secure_guid")}};
}

QJsonObject fileInfo(const CloudFile& file, const QJsonObject& body, std::time_t now)
{
    return QJsonObject{{"fileid", qs(file.fileId)},
                       {"groupid", qs(file.groupId)},
                       {"parent", "0"},
                       {"fname", body.value("name")},
                       {"ftype", "file"},
                       {"fsize", static_cast<double>(file.content.size)},
                       {"fver", 1},
                       {"ctime", static_cast<double>(now)},
                       {"mtime", static_cast<double>(now)},
                       {"userid", "100001"},
                       {"fsha", qs(file.sha1)},
                       {"store", qs(file.store)},
                       {"storeid", ""}};
}

HttpResponse commit(Call& call, const KwelOperation& operation)
{
    auto body = jsonBody(call.request);
    if (!body)
        return errorReply(400, "InvalidArgument", "the body is not a JSON object");
    const bool v3 = operation.operation == "createOrUpdateFile";
    const bool s3Roaming = operation.operation == "commitRoamingFileToS3";
    if (!v3 && !s3Roaming && operation.operation != "commitUpdateUnivBlockRoamingFile")
        return jsonReply(operation.fixture());
    if (s3Roaming)
        (*body)["store"] = "s3";
    // What identifies the upload: the S3 key of a roaming S3 commit, else the SHA-1 (a v3 S3 commit carries the
    // object's MD5, which only the store knows).
    const bool issued = s3Roaming ? call.services.uploads.issued(text(*body, "key"))
                                  : text(*body, "store") == "s3" || call.services.uploads.issued(text(*body, "sha1"));
    std::string why;
    auto object = committedObject(call, *body, issued, why);
    if (!object && why.empty())
        return jsonReply(operation.fixture());
    if (!object)
        return errorReply(400, "CommitRefused", why);
    if (s3Roaming && (text(*body, "hash") != text(*body, "sha1") || text(*body, "key") != object->key))
        return errorReply(400, "CommitRefused", "hash, sha1 and key are not the object's");

    CloudFile file;
    file.fileId = v3 && text(*body, "fileid").empty() ? std::to_string(call.services.uploads.nextFileId())
                                                      : (v3 ? text(*body, "fileid") : call.parameter("fileid"));
    file.groupId = v3 ? call.parameter("groupid") : std::string();
    file.store = object->store;
    file.content = object->content;
    file = call.services.cloudFiles.put(file);
    const std::time_t now = call.services.now();
    if (v3)
        return jsonReply(fileInfoV3(file, *body, now));
    return okReply(QJsonObject{{"fileinfo", fileInfo(file, *body, now)}});
}

void registerUploadSwitches(Router& router)
{
    router.add("control", "PUT", "/uploads/switches", Signing::None, [](Call& call) {
        auto body = jsonBody(call.request);
        if (!body)
            return errorReply(400, "InvalidArgument", "the body is not a JSON object");
        UploadSwitches switches;
        switches.exist = body->value("exist").toBool(false);
        switches.fname = text(*body, "fname");
        switches.objectKey = text(*body, "objectKey");
        switches.sx3Store = text(*body, "sx3Store");
        call.services.uploads.setSwitches(switches);
        return okReply();
    });
}

} // namespace

EMULATOR_KWEL_HANDLER("upload", upload);
EMULATOR_KWEL_HANDLER("commit", commit);
EMULATOR_ENDPOINT_FAMILY(registerUploadSwitches);

} // namespace emulator
