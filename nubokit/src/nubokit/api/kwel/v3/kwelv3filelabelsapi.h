#ifndef NUBOKIT_API_KWEL_V3_KWELV3FILELABELSAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3FILELABELSAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3filelabelsapi.h"

// The v3 file-label family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3FileLabelsApi : public KwelBaseApi, public nubokit::IKwelV3FileLabelsApi {
public:
    KwelV3FileLabelsApi();
    ~KwelV3FileLabelsApi() override;

    void getFiles(const nubokit::Session& session, const std::string& label, const long long* offset,
                  const long long* count,
                  std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfoV3>>> callback) override;
    void labelFile(const nubokit::Session& session, const std::string& fileId, const std::string& label,
                   const std::string& groupId, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void cancelLabelFile(const nubokit::Session& session, const std::string& fileId, const std::string& label,
                         const std::string& groupId, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void cancelLabelFile(const nubokit::Session& session, const std::string& label,
                         const std::vector<std::string>& fileIds,
                         std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;

private:
    // "api/v3/files/<file id>/labels/<label>" with the group as a number in the body.
    std::unique_ptr<SignReqBuilder> fileLabelRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                     const std::string& fileId, const std::string& label,
                                                     const std::string& groupId);
};

#endif
