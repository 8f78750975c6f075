/*
 * Changes account data: the avatar, profile fields, and the bound phone and email. Except for
 * commitAvatar, the methods follow one route: sessionBuilder makes a request that already has its
 * path and session header, the method adds its body fields, and executeVoid sends it and reports
 * success or failure without a value. Profile edits share one path and differ only in the body
 * fields, while the binding calls have paths of their own. Nothing is remembered between calls.
 */
#include "nubokit/api/account/accountupdateapi.h"

#include "nubokit/api/account/apitaskoptstring.h"
#include "nubokit/api/apitaskresult.h"

namespace {

// The profile of the signed-in user; each operation sends only the fields it changes.
const char* const MINE_PATH = "/api/v3/mine";

} // namespace

AccountUpdateApi::AccountUpdateApi() = default;

AccountUpdateApi::~AccountUpdateApi() = default;

// Sets the path and the session header in one place, so the callers add just their body fields.
// The builder is returned by unique_ptr and belongs to the caller, whose local variable keeps it
// alive until the request has been passed to execute.
std::unique_ptr<AccountReqBuilder> AccountUpdateApi::sessionBuilder(SignReqBuilder::Req req, const char* path,
                                                                    const std::string& sid)
{
    std::unique_ptr<AccountReqBuilder> builder = create(req);
    builder->addPath(path);
    builder->addHeader(ZORV_SID_NAME, sid);
    return builder;
}

void AccountUpdateApi::executeVoid(SignReqBuilder& builder, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    // The callback was taken by value, so moving it on spares another copy of the weak pointer.
    // The parameter must not be used after this.
    execute(builder, new ApiTaskResultVoid(std::move(callback)));
}

void AccountUpdateApi::commitAvatar(const std::string& userId, const std::string& key, int height, int width, int x,
                                    int y, std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    // No session header: the user is named by the id in the path and the body.
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    // The same userId argument fills both the path and the body, which keeps the two in agreement.
    // Change them together.
    builder->addPath("/api/user").addPathSegment("userId", userId).addPath("/avatar");
    // The numbers are forwarded without a range check, so the caller answers for a sensible
    // rectangle.
    builder->addBody("userid", userId)
        .addBody("height", height)
        .addBody("width", width)
        .addBody("x", x)
        .addBody("y", y)
        .addBody("key", key);
    execute(*builder, new ApiTaskOptStringResult(callback, "pic"));
}

void AccountUpdateApi::updateUserNickName(const std::string& sid, const std::string& nickname,
                                          std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, MINE_PATH, sid);
    builder->addBody("nickname", nickname);
    executeVoid(*builder, callback);
}

// Hands over all four fields on each call, so a caller that changes one supplies the other three
// as well. There is no way here to mark a field as unchanged.
void AccountUpdateApi::updateAddressInfo(const std::string& sid, const std::string& contactPhone,
                                         const std::string& postal, std::string contactName, const std::string& address,
                                         std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, MINE_PATH, sid);
    builder->addBody("contact_phone", contactPhone)
        .addBody("postal", postal)
        .addBody("contact_name", contactName)
        .addBody("address", address);
    executeVoid(*builder, callback);
}

void AccountUpdateApi::updateGender(const std::string& sid, const std::string& sex,
                                    std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, MINE_PATH, sid);
    builder->addBody("sex", sex);
    executeVoid(*builder, callback);
}

// As with the address, the three fields go together in one request.
void AccountUpdateApi::updateJobHobbies(const std::string& sid, const std::string& jobTitle, const std::string& job,
                                        const std::string& hobbies, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, MINE_PATH, sid);
    builder->addBody("job_title", jobTitle).addBody("job", job).addBody("hobbies", hobbies);
    executeVoid(*builder, callback);
}

void AccountUpdateApi::updateBirthday(const std::string& sid, long birthTime,
                                      std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, MINE_PATH, sid);
    // The cast fixes the argument type whatever the width of long, which is 32 bits on some
    // platforms and 64 on others. Widening keeps the sign, so -86400 stays -86400. The unit is not
    // converted.
    builder->addBody("birth_time", static_cast<long long>(birthTime));
    executeVoid(*builder, callback);
}

// Posts to the "/sms" path below the one bindPhone uses. The action and phone are not stored, so
// they have to be given again to bindPhone.
void AccountUpdateApi::sendBindSms(const std::string& sid, const std::string& action, const std::string& phone,
                                   std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, "/p/bind/phone/sms", sid);
    builder->addBody("action", action).addBody("phone", phone);
    executeVoid(*builder, callback);
}

void AccountUpdateApi::bindPhone(const std::string& sid, const std::string& action, const std::string& phone,
                                 const std::string& smscode, const char* password,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    // This is the one PUT in the class; the other updates are POSTs. The password pointer is
    // passed to addBody without a null test here.
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::PUT, "/p/bind/phone", sid);
    builder->addBody("action", action)
        .addBody("phone", phone)
        .addBody("smscode", smscode)
        .addBody("password", password);
    executeVoid(*builder, callback);
}

void AccountUpdateApi::bindEmail(const std::string& sid, const std::string& email, const char* password,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = sessionBuilder(SignReqBuilder::POST, "/p/bind/email", sid);
    // No code is sent with an email, unlike the smscode in bindPhone.
    builder->addBody("email", email).addBody("password", password);
    executeVoid(*builder, callback);
}
