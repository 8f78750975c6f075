// The drive's home page at "/" on the drive role (emulator/pages/drive.html, served from the table of
// page_endpoints.cpp): the page the client's home tab opens after a sign-in. It tells the client that its scripts are ready, asks for the client's function
// list, and reports what it got to "/pages/report". It lists the signed-in user's cloud files, which it asks
// for at "/drive/files" with the session cookie, and downloads them through the client's bridge.
//
//   drive  GET /drive/files   {"files": [{"id", "groupid", "fname", "fsize", "ftype", "mtime"}]}: the current
//                              versions of the session's user's files, the newest first

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

HttpResponse userFiles(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCookie(call, error);
    if (!session)
        return error;
    QJsonArray files;
    for (const CloudFile& file : call.services.cloudFiles.ofUser(session->userId))
        files.append(QJsonObject{{"id", qs(file.fileId)},
                                 {"groupid", qs(file.groupId)},
                                 {"fname", qs(file.name)},
                                 {"fsize", static_cast<double>(file.content.size)},
                                 {"ftype", "file"},
                                 {"mtime", static_cast<double>(file.mtime)}});
    HttpResponse reply = jsonReply(QJsonObject{{"files", files}});
    reply.setHeader("Cache-Control", "no-store");
    return reply;
}

void registerDrivePages(Router& router)
{
    router.add("drive", "GET", "/drive/files", Signing::None, userFiles);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerDrivePages);

} // namespace emulator
