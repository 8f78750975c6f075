#ifndef NUBOKIT_API_KWEL_IKWELFOLDERAPI_H
#define NUBOKIT_API_KWEL_IKWELFOLDERAPI_H

// The folders of the document service: create, describe, list and rename. Every operation takes the
// signed-in session first and the caller's callback last, returns at once and answers through the callback
// (see "nubokit/inubocallback.h" for its thread); any thread may call, also several at once. Empty texts are
// left out; an id that goes into the path must not be "", "." or "..": such an operation sends nothing and
// fails as onFailed(0, "InvalidArgument", <message naming the argument>).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"

namespace nubokit {

class FileInfo;
class Session;

// What getFolders lists. The pointers are borrowed: a null one is left out.
struct FolderInfosArg {
    std::string folderid;
    std::string filter;
    const long long* offset = nullptr;
    const long long* count = nullptr;
    std::string orderby;
    std::string order;
};

class IKwelFolderApi {
public:
    virtual ~IKwelFolderApi() = default;

    virtual void newFolder(const Session& session, const std::string& groupId, const std::string& parentId,
                           const std::string& name, std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void getFolderInfo(const Session& session, const std::string& folderId,
                               std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    // The folder's entries.
    virtual void getFolders(const Session& session, const FolderInfosArg& arg,
                            std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    // Answers the reply's "msg".
    virtual void renameFolder(const Session& session, const std::string& folderId, const std::string& name,
                              std::weak_ptr<INuboCallback<std::string>> callback) = 0;
};

} // namespace nubokit

#endif
