/*
 * Declares the recycle-bin calls for a user's own files and for a group's. They come at three
 * scopes: a whole bin, a list of files and a single file, the last two each with a private request
 * builder. Listings and the single read deliver data through their callbacks, while the other
 * calls use INuboCallbackVoid.
 */
#ifndef NUBOKIT_API_KWEL_V3_KWELV3RECYCLEAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3RECYCLEAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3recycleapi.h"

// The v3 recycle-bin family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3RecycleApi : public KwelBaseApi, public nubokit::IKwelV3RecycleApi {
public:
    KwelV3RecycleApi();
    ~KwelV3RecycleApi() override;

    // Null can be passed for offset or count, which the int paging of the links family does not
    // allow.
    void getRecycleFiles(const nubokit::Session& session, const long long* offset, const long long* count,
                         std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RecoveryInfo>>> callback) override;
    // Empties the user's bin in one request. Its name is close to banchDeleteRecycleFiles, which
    // touches just the files listed, so check which one a caller means.
    void deleteRecycleFiles(const nubokit::Session& session,
                            std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // Puts the listed files back; the callback carries no data, so it does not hand over the
    // restored files.
    void banchRecoverRecycleFiles(const nubokit::Session& session, const std::vector<std::string>& fileIds,
                                  std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void banchDeleteRecycleFiles(const nubokit::Session& session, const std::vector<std::string>& fileIds,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // Deletes one file for good, through fileRequest and not as a batch of one.
    void delRecycleFile(const nubokit::Session& session, const std::string& fileId,
                        std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getRecycleFile(const nubokit::Session& session, const std::string& fileId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // The group id is text, while offset and count are pointers as in getRecycleFiles.
    void
    getGroupRecycleFiles(const nubokit::Session& session, const std::string& groupId, const long long* offset,
                         const long long* count,
                         std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RecoveryInfo>>> callback) override;
    // Empties one group's bin; it takes no list of files to narrow that down.
    void deleteGroupRecycleFiles(const nubokit::Session& session, const std::string& groupId,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;

private:
    // A batch of recycled files at `path`, the ids as numbers in "fileids".
    std::unique_ptr<SignReqBuilder> batchRequest(const nubokit::Session& session, const char* path,
                                                 const std::vector<std::string>& fileIds);
    // "/api/files/<file id>/recycle", an older path of the same server.
    std::unique_ptr<SignReqBuilder> fileRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const std::string& fileId);
};

#endif
