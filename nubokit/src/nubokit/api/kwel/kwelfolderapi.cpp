/*
 * Turns folder operations into HTTP requests to the document service. Each operation makes its own
 * builder for one verb, appends path, query or body to it, and hands it to a send helper of
 * KwelBaseApi that fits the expected answer: one record, a list or a single text. Callbacks travel
 * as weak pointers, so holding one here does not keep the receiver alive.
 */
#include "nubokit/api/kwel/kwelfolderapi.h"

KwelFolderApi::KwelFolderApi() = default;

KwelFolderApi::~KwelFolderApi() = default;

// The group id goes into the path and the parent into the body, so group "7" gives POST
// /api/groups/7/folders with "parentid" and "name".
void KwelFolderApi::newFolder(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                              const std::string& name,
                              std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/folders");
    builder->addBody("parentid", parentId).addBody("name", name);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelFolderApi::getFolderInfo(const nubokit::Session& session, const std::string& folderId,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/folders").addPathSegment("folderId", folderId).addPath("/metadata");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelFolderApi::getFolders(const nubokit::Session& session, const nubokit::FolderInfosArg& arg,
                               std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/folders").addPathSegment("folderId", arg.folderid);
    addFilePage(*builder, arg.filter, arg.offset, arg.count, arg.orderby, arg.order);
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

void KwelFolderApi::renameFolder(const nubokit::Session& session, const std::string& folderId, const std::string& name,
                                 std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/folders").addPathSegment("folderId", folderId).addPath("/rename");
    builder->addBody("name", name);
    // "msg" picks the text of the answer that the callback gets.
    sendText(*builder, Targets::Default, callback, "msg");
}
