#ifndef NUBOKIT_API_KWEL_KWELSEARCHAPI_H
#define NUBOKIT_API_KWEL_KWELSEARCHAPI_H

#include "nubokit/api/kwel/ikwelsearchapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The search family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelSearchApi : public KwelBaseApi, public nubokit::IKwelSearchApi {
public:
    KwelSearchApi();
    ~KwelSearchApi() override;

    void searchFiles(const nubokit::Session& session, const SearchFileParam& param,
                     std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    void searchGroupFiles(const nubokit::Session& session, const std::string& groupId, const SearchFileParam& param,
                          std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    void searchRoamingInfos(const nubokit::Session& session, const SearchRoamingParam& param,
                            std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RoamingInfo>>> callback) override;

private:
    // The file search's query, in the order the service reads it.
    void addFileQuery(SignReqBuilder& builder, const SearchFileParam& param) const;
};

#endif
