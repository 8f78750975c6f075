#ifndef NUBOKIT_API_ACCOUNT_IACCOUNTQUERYAPI_H
#define NUBOKIT_API_ACCOUNT_IACCOUNTQUERYAPI_H

// Reading the account: a user's profile, membership, space, bindings and contacts, the signed-in session
// and its user, upload credentials for a new avatar, and what a sign-in ticket carries. The account facade
// owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly; the threading rule is the one of IAccountLoginApi. A session id is the
// zorv_sid of a signed-in nubokit::Session. A user id that is empty, "." or ".." sends nothing and reaches
// the callback as onFailed(0, "InvalidArgument", message); any other id goes into the path as one
// percent-encoded segment. A reply that does not read as the record reaches onFailed(200, "", reply text).

#include <map>
#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

class Session;
struct S3AuthInfo;
struct UserProfile;
struct UserInfo;
struct VipInfo;
struct AccountVips;
struct SpaceInfo;
struct AccountBindStatus;
struct GetByPhoneEmail;
struct IdentifyStatus;
struct UnRegisterInfo;
struct AuthedUsers;

class IAccountQueryApi {
public:
    virtual ~IAccountQueryApi() = default;

    // The Qiniu upload token for a new avatar picture; empty when the server gives none.
    virtual void requestUploadAvatar(const std::string& userId, std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // Temporary object-store credentials for a new avatar picture. They are secrets: never log them.
    virtual void requestUploadAvatarS3(const std::string& userId,
                                       std::weak_ptr<INuboCallback<S3AuthInfo>> callback) = 0;
    // The address that signs the session's user in on the web; `callbackUrl` is left out when empty.
    virtual void reqestRedirectUrlForLogin(const std::string& sessionId, const std::string& callbackUrl,
                                           long long expires, bool syncStatus,
                                           std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void getUserProfile(const std::string& sessionId, std::weak_ptr<INuboCallback<UserProfile>> callback) = 0;
    virtual void getUserInfo(const std::string& userId, bool withComesFrom,
                             std::weak_ptr<INuboCallback<UserInfo>> callback) = 0;
    virtual void getCompanyName(long long companyId, std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // The bound "phone" and "email", each present only when the account has it.
    virtual void getPhoneAndEmail(const std::string& userId,
                                  std::weak_ptr<INuboCallback<std::map<std::string, std::string>>> callback) = 0;
    virtual void getVipInfo(const std::string& userId, std::weak_ptr<INuboCallback<VipInfo>> callback) = 0;
    virtual void getAccountVips(const std::string& sessionId, std::weak_ptr<INuboCallback<AccountVips>> callback) = 0;
    virtual void getSpaceInfo(const std::string& userId, std::weak_ptr<INuboCallback<SpaceInfo>> callback) = 0;
    virtual void getBindStatus(const std::string& sessionId,
                               std::weak_ptr<INuboCallback<AccountBindStatus>> callback) = 0;
    virtual void getBindEmail(const std::string& userId, std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void getBindPhone(const std::string& userId, std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // Which user a phone number or e-mail address belongs to; `type` is "phone" or "email".
    virtual void checkContentByPhoneEmail(const std::string& type, const std::string& value,
                                          std::weak_ptr<INuboCallback<GetByPhoneEmail>> callback) = 0;
    virtual void getSessionUserInfo(const std::string& sessionId,
                                    std::weak_ptr<INuboCallback<UserProfile>> callback) = 0;
    virtual void getSessionInfo(const std::string& sessionId, std::weak_ptr<INuboCallback<Session>> callback) = 0;
    // A new session of the same user.
    virtual void forkSession(const std::string& sessionId, std::weak_ptr<INuboCallback<Session>> callback) = 0;
    virtual void getIdentifyStatus(const std::string& userId,
                                   std::weak_ptr<INuboCallback<IdentifyStatus>> callback) = 0;
    // The outside-account details of a ticket whose user must register first.
    virtual void getUnregisterInfo(const std::string& ssid, std::weak_ptr<INuboCallback<UnRegisterInfo>> callback) = 0;
    virtual void getAuthedUsers(const std::string& ssid, std::weak_ptr<INuboCallback<AuthedUsers>> callback) = 0;
    // Checks the session and answers its user's record.
    virtual void checkUserAuth(const std::string& sessionId, bool withComesFrom,
                               std::weak_ptr<INuboCallback<UserInfo>> callback) = 0;
};

} // namespace nubokit

#endif
