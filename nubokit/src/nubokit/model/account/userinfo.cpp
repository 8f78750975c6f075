/*
 * Maps user replies from the account server onto plain structs, mostly with opt readers that fall
 * back to a default. The structs differ in where they look: the profile reads nested objects
 * beside top-level keys, the user information may be wrapped in "user", and the sign-in structs
 * read one level. Only the list of sign-in accounts has a required key, and only when no
 * registration is asked for.
 */
#include "nubokit/model/account/userinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

UserProfile UserProfile::fromJsonObject(const JsonQtValue& value)
{
    UserProfile info;
    // Collected as a list of texts here, unlike the single text that getUserInfo stores under the
    // same key.
    optStrArray(value, "role", info.role);
    const JsonQtValue extends = value.value("extends");
    // Without "extends" the login mode, contact, job, hobby and birth fields keep their defaults,
    // and the top-level keys below are still read.
    if (!extends.isNull()) {
        info.loginmode = optString(extends, "loginmode");
        // Needs no null test of its own: with "profile" absent, the opt readers below leave the
        // defaults in place.
        const JsonQtValue profile = extends.value("profile");
        optStrArray(profile, "hobbies", info.hobbies);
        info.job_title = optString(profile, "job_title");
        info.job = optString(profile, "job");
        info.birth_time = optInt64(profile, "birth_time", 0);
        info.contact_phone = optString(profile, "contact_phone");
        info.contact_name = optString(profile, "contact_name");
    }
    info.userid = optString(value, "userid");
    info.email = optString(value, "email");
    info.companyid = optInt64(value, "companyid", 0);
    info.phonenumber = optString(value, "phonenumber");
    info.status = optString(value, "status");
    info.firstname = optString(value, "firstname");
    info.lastname = optString(value, "lastname");
    info.nickname = optString(value, "nickname");
    info.country = optString(value, "country");
    info.city = optString(value, "city");
    info.province = optString(value, "province");
    info.address = optString(value, "address");
    info.postal = optString(value, "postal");
    info.regtime = optInt64(value, "regtime", 0);
    info.pic = optString(value, "pic");
    info.sex = optString(value, "sex");
    return info;
}

namespace {

// Every field of UserInfo but "result", from one value.
void getUserInfo(UserInfo& info, const JsonQtValue& value)
{
    info.userid = optString(value, "userid");
    info.account = optString(value, "account");
    info.email = optString(value, "email");
    info.companyid = optInt64(value, "companyid", 0);
    info.phonenumber = optString(value, "phonenumber");
    info.status = optString(value, "status");
    info.firstname = optString(value, "firstname");
    info.lastname = optString(value, "lastname");
    info.nickname = optString(value, "nickname");
    info.country = optString(value, "country");
    info.province = optString(value, "province");
    info.city = optString(value, "city");
    info.address = optString(value, "address");
    info.postal = optString(value, "postal");
    info.regtime = optInt64(value, "regtime", 0);
    info.pic = optString(value, "pic");
    info.sex = optString(value, "sex");
    info.role = optString(value, "role");
    info.comes_from = optString(value, "comes_from");
    info.departmentid = optString(value, "departmentid");
    info.loginmode = optString(value, "loginmode");
}

} // namespace

UserInfo UserInfo::fromJsonObject(const JsonQtValue& value)
{
    UserInfo info;
    // Taken from the outer value, because getUserInfo may be given the inner "user" object and
    // does not set this field.
    info.result = optString(value, "result");
    const JsonQtValue user = value.value("user");
    // The choice is made once for all fields. With {"account":"a","user":{"userid":"7"}} the
    // userid is "7" and the account stays empty, as the outer key is not consulted.
    getUserInfo(info, user.isNull() ? value : user);
    return info;
}

LoginUserInfo LoginUserInfo::fromJsonObject(const JsonQtValue& value)
{
    LoginUserInfo info;
    // Uses only opt readers directly on the value, with no nested lookup that could throw on a
    // value of another kind.
    info.userid = optString(value, "userid");
    info.account = optString(value, "account");
    info.nickname = optString(value, "nickname");
    info.company_name = optString(value, "company_name");
    info.avatar_url = optString(value, "avatar_url");
    return info;
}

LoginUsersInfo LoginUsersInfo::fromJsonObject(const JsonQtValue& value)
{
    LoginUsersInfo info;
    info.need_register = optBool(value, "need_register", false);
    // A missing flag reads as false, so an empty object fails for lack of "login_users", while
    // {"need_register":true} succeeds with an empty list.
    if (!info.need_register) {
        getObjArray(value, "login_users", info.login_users);
    }
    return info;
}

AuthedUserInfo AuthedUserInfo::fromJsonObject(const JsonQtValue& value)
{
    AuthedUserInfo info;
    info.phone = optString(value, "phone");
    info.double_check_types = optString(value, "double_check_types");
    // A missing flag gives false, which callers cannot tell apart from a false sent by the server.
    info.auth_type_avaliable = optBool(value, "auth_type_avaliable", false);
    return info;
}

} // namespace nubokit
