/*
 * Presents the account's write operations behind an interface, on top of the request building and
 * sending in AccountBaseApi. Two private helpers hold what the session-based updates have in
 * common, so a new update of that kind needs little more than its path and body fields. Results
 * arrive through weakly held callbacks, so the caller must keep the receiver alive.
 */
#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTUPDATEAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTUPDATEAPI_H

#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/api/account/iaccountupdateapi.h"

// Owned by the account facade; holds no state.
class AccountUpdateApi : public AccountBaseApi, public nubokit::IAccountUpdateApi {
public:
    AccountUpdateApi();
    ~AccountUpdateApi() override;

    // Height comes before width, and both before x and y. As all four are int, a swapped pair
    // compiles without complaint. This is the one update that takes a user id instead of a session
    // id.
    void commitAvatar(const std::string& userId, const std::string& key, int height, int width, int x, int y,
                      std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void updateUserNickName(const std::string& sid, const std::string& nickname,
                            std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void updateAddressInfo(const std::string& sid, const std::string& contactPhone, const std::string& postal,
                           std::string contactName, const std::string& address,
                           std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void updateGender(const std::string& sid, const std::string& sex,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void updateJobHobbies(const std::string& sid, const std::string& jobTitle, const std::string& job,
                          const std::string& hobbies, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void updateBirthday(const std::string& sid, long birthTime,
                        std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void sendBindSms(const std::string& sid, const std::string& action, const std::string& phone,
                     std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The smscode is an argument because this object keeps nothing from sendBindSms.
    void bindPhone(const std::string& sid, const std::string& action, const std::string& phone,
                   const std::string& smscode, const char* password,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void bindEmail(const std::string& sid, const std::string& email, const char* password,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;

private:
    // A builder for `path` with the user's session header.
    std::unique_ptr<AccountReqBuilder> sessionBuilder(SignReqBuilder::Req req, const char* path,
                                                      const std::string& sid);
    // Borrows the builder by reference and does not take ownership; the calling method still owns
    // it.
    void executeVoid(SignReqBuilder& builder, std::weak_ptr<nubokit::INuboCallbackVoid> callback);
};

#endif
