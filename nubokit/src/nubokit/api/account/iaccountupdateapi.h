#ifndef NUBOKIT_API_ACCOUNT_IACCOUNTUPDATEAPI_H
#define NUBOKIT_API_ACCOUNT_IACCOUNTUPDATEAPI_H

// Changes to one signed-in user's account: the avatar, profile fields, and the bound phone and e-mail. The
// account facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly. With isAsync() true the request runs on an SDK pool thread; with false it
// runs on the calling thread and has reported before the operation returns. `sid` is the zorv_sid of the
// user's nubokit::Session; one holding CR, LF or NUL is thrown back as NuboException and nothing is sent.
// Empty `std::string` texts and null `const char*` texts are left out of the request; numbers are always
// sent.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

class IAccountUpdateApi {
public:
    virtual ~IAccountUpdateApi() = default;

    // Makes the uploaded object `key`, cropped to the rectangle, the user's avatar; answers the server's
    // "pic" text. An empty user id, "." or ".." fails as onFailed(0, "InvalidArgument", ...) without a
    // request.
    virtual void commitAvatar(const std::string& userId, const std::string& key, int height, int width, int x, int y,
                              std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void updateUserNickName(const std::string& sid, const std::string& nickname,
                                    std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void updateAddressInfo(const std::string& sid, const std::string& contactPhone, const std::string& postal,
                                   std::string contactName, const std::string& address,
                                   std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void updateGender(const std::string& sid, const std::string& sex,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void updateJobHobbies(const std::string& sid, const std::string& jobTitle, const std::string& job,
                                  const std::string& hobbies, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void updateBirthday(const std::string& sid, long birthTime, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // Asks for the text-message code that bindPhone needs.
    virtual void sendBindSms(const std::string& sid, const std::string& action, const std::string& phone,
                             std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void bindPhone(const std::string& sid, const std::string& action, const std::string& phone,
                           const std::string& smscode, const char* password,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void bindEmail(const std::string& sid, const std::string& email, const char* password,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
