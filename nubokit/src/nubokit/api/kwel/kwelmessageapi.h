#ifndef NUBOKIT_API_KWEL_KWELMESSAGEAPI_H
#define NUBOKIT_API_KWEL_KWELMESSAGEAPI_H

#include "nubokit/api/kwel/ikwelmessageapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The message family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelMessageApi : public KwelBaseApi, public nubokit::IKwelMessageApi {
public:
    KwelMessageApi();
    ~KwelMessageApi() override;

    void
    getReceivedMessages(const nubokit::Session& session, const std::string& filter, std::string id,
                        const long long* count,
                        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::MessageInfo>>> callback) override;
    void getSentMessages(const nubokit::Session& session, const std::string& filter, std::string id,
                         const long long* count,
                         std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::MessageInfo>>> callback) override;

private:
    // The two lists differ only in their path.
    void getMessages(const nubokit::Session& session, const char* path, const std::string& filter,
                     const std::string& id, const long long* count,
                     const std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::MessageInfo>>>& callback);
};

#endif
