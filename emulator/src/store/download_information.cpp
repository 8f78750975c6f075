// The Kwel table's "download" handler: where a cloud file can be fetched. The v3 rows answer a file added
// through the control interface (POST /files) with its URL, its SHA-1 and its store; ids the emulator does
// not know, and the v2 rows, answer the row's reply file.

#include "core/replies.h"
#include "kwel/operation_table.h"

namespace emulator {

namespace {

HttpResponse downloadInformation(Call& call, const KwelOperation& operation)
{
    std::optional<CloudFile> file;
    if (operation.operation == "requestFileDownload")
        file = call.services.cloudFiles.find(call.parameter("fileid"), "");
    else if (operation.operation == "requestHistoryFileDownload")
        file = call.services.cloudFiles.find(call.parameter("fileid"), call.parameter("historyid"));
    if (!file)
        return jsonReply(operation.fixture());
    return jsonReply(call.services.cloudFiles.downloadInformation(*file, call.services));
}

} // namespace

EMULATOR_KWEL_HANDLER("download", downloadInformation);

} // namespace emulator
