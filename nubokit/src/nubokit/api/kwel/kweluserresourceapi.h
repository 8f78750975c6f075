#ifndef NUBOKIT_API_KWEL_KWELUSERRESOURCEAPI_H
#define NUBOKIT_API_KWEL_KWELUSERRESOURCEAPI_H

#include "nubokit/api/kwel/ikweluserresourceapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The user-resource family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelUserResourceApi : public KwelBaseApi, public nubokit::IKwelUserResourceApi {
public:
    KwelUserResourceApi();
    ~KwelUserResourceApi() override;

    void commitUserResource(const nubokit::Session& session, const CommitUserParam& param,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::ResourceInfo>> callback) override;
    void dirUserResource(const nubokit::Session& session, const std::string& type,
                         std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::ResourceInfo>>> callback) override;
    void getUserResource(const nubokit::Session& session, const std::string& type, const std::string& name,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::ResourceInfo>> callback) override;
    void deleteUserResource(const nubokit::Session& session, const std::string& type, const std::string& name,
                            std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void
    requestDownloadUserResource(const nubokit::Session& session, const std::string& type, const std::string& name,
                                const std::string& store,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::UnivDownloadInfo>> callback) override;

private:
    // "/api/user_resources/" and the type, or the type, "/" and the name when `name` is given, URL-encoded
    // as one piece; then `suffix`.
    std::unique_ptr<SignReqBuilder> resourceRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                    const std::string& type, const std::string* name,
                                                    const char* suffix = "");
};

#endif
