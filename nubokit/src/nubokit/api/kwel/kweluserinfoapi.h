/*
 * Declares the class that joins the public user-information interface to the request helpers of
 * KwelBaseApi. Callers work through the interface, while the overrides use the base for building
 * and sending.
 */
#ifndef NUBOKIT_API_KWEL_KWELUSERINFOAPI_H
#define NUBOKIT_API_KWEL_KWELUSERINFOAPI_H

#include "nubokit/api/kwel/ikweluserinfoapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The user-information family. Made and owned by the Kwel facade; it keeps no state, so any thread may call
// it.
class KwelUserInfoApi : public KwelBaseApi, public nubokit::IKwelUserInfoApi {
public:
    KwelUserInfoApi();
    ~KwelUserInfoApi() override;

    void getUserById(const nubokit::Session& session, const std::string& userId,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::KwelUserInfo>> callback) override;
    void getClientConfig(const nubokit::Session& session,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::ClientConfig>> callback) override;
    // The ids are joined into the request body before the call returns, so the caller's list need
    // not outlive it.
    void getUsers(const nubokit::Session& session, const std::vector<std::string>& userIds,
                  std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::KwelUserInfo>>> callback) override;
    void getUserByNickname(const nubokit::Session& session, const std::string& nickname,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::KwelUserInfo>> callback) override;
    // Takes no user id, unlike getUserById: the request carries just the session and the new
    // nickname.
    void updateUserNickname(const nubokit::Session& session, const std::string& nickname,
                            std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
