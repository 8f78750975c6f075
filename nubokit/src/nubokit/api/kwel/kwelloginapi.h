#ifndef NUBOKIT_API_KWEL_KWELLOGINAPI_H
#define NUBOKIT_API_KWEL_KWELLOGINAPI_H

#include "nubokit/api/kwel/ikwelloginapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The login family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelLoginApi : public KwelBaseApi, public nubokit::IKwelLoginApi {
public:
    KwelLoginApi();
    ~KwelLoginApi() override;

    void loginByQrcode(const nubokit::Session& session, const std::string& text,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::QrLoginInfo>> callback) override;
    void logout(const nubokit::Session& session, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getZorvSid(const nubokit::Session& session,
                    std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void redirect(const nubokit::Session& session, const std::string& callbackUrl,
                  std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
};

#endif
