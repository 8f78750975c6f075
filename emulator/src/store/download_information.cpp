// The Kwel table's "download" handler: where a cloud file can be fetched. A file added through the control
// interface (POST /files) or made by a commit answers with its store: the v3 rows with its URL, SHA-1 and
// store; the v2 univ rows with what that store's client reads ("url" and "sha1" for Sx3 and Qiniu, "url" and
// "md5" for S3, the block plan for jv). Ids the emulator does not know answer the row's reply file, as do the
// older v2 rows.

#include "core/crypto.h"
#include "core/replies.h"
#include "kwel/operation_table.h"

namespace emulator {

namespace {

QJsonObject univFileInfo(const CloudFile& file, const Services& services)
{
    if (file.role() == "jv") {
        QJsonObject plan = services.cloudFiles.jvDownloadPlan(file, services.ports);
        plan["store"] = qs(file.store);
        return plan;
    }
    QJsonObject info{{"store", qs(file.store)}, {"url", qs(services.cloudFiles.url(file, services.ports))}};
    if (file.role() == "s3")
        info["md5"] = qs(file.content.md5);
    else
        info["sha1"] = qs(file.sha1);
    return info;
}

HttpResponse downloadInformation(Call& call, const KwelOperation& operation)
{
    const CloudFiles& files = call.services.cloudFiles;
    std::optional<CloudFile> file;
    const bool univ =
        operation.operation == "requestUnivDownloadFile" || operation.operation == "requestUnivDownloadHistoryFile";
    if (operation.operation == "requestFileDownload" || operation.operation == "requestUnivDownloadFile")
        file = files.find(call.parameter("fileid"), "");
    else if (operation.operation == "requestHistoryFileDownload")
        file = files.find(call.parameter("fileid"), call.parameter("historyid"));
    else if (operation.operation == "requestUnivDownloadHistoryFile")
        file = files.findHistory(call.parameter("historyid"));
    if (!file)
        return jsonReply(operation.fixture());
    if (univ)
        return okReply(QJsonObject{{"fileinfo", univFileInfo(*file, call.services)}});
    return jsonReply(files.downloadInformation(*file, call.services.ports));
}

} // namespace

EMULATOR_KWEL_HANDLER("download", downloadInformation);

} // namespace emulator
