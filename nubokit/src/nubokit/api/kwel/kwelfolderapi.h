/*
 * Declares the folder operations that callers reach through IKwelFolderApi, while KwelBaseApi
 * supplies the building and sending of requests. The methods return nothing, so a result can reach
 * the caller only through the callback.
 */
#ifndef NUBOKIT_API_KWEL_KWELFOLDERAPI_H
#define NUBOKIT_API_KWEL_KWELFOLDERAPI_H

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/ikwelfolderapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/model/kwel/fileinfo.h"

// The folder API of the document service; every operation runs with the default address targets. Holds
// no state.
class KwelFolderApi : public nubokit::IKwelFolderApi, public KwelBaseApi {
public:
    KwelFolderApi();
    ~KwelFolderApi() override;

    void newFolder(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                   const std::string& name, std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    void getFolderInfo(const nubokit::Session& session, const std::string& folderId,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // The folder id, filter, range and sorting all come in the one argument record.
    void getFolders(const nubokit::Session& session, const nubokit::FolderInfosArg& arg,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    // The text given to the callback is the answer's "msg", not the folder's new name.
    void renameFolder(const nubokit::Session& session, const std::string& folderId, const std::string& name,
                      std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
};

#endif
