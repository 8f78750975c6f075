#ifndef NUBOKIT_MODEL_ACCOUNT_USERINFO_H
#define NUBOKIT_MODEL_ACCOUNT_USERINFO_H

// What the account server tells about users during and after sign-in. Every key is optional: a missing
// key, or one of the wrong kind, keeps the field's default. Texts keep the text form of any JSON value
// (a numeric id as its digits, an object or array as compact JSON).

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The account profile. Most keys sit at the top level; the contact, job, hobby and birth keys inside
// "extends"/"profile", the login mode inside "extends".
struct UserProfile {
    // Throws "must be json object or null!" when the reply, or a present "extends", is neither.
    static UserProfile fromJsonObject(const JsonQtValue& value);

    std::string userid;
    std::string email;
    long long companyid = 0;
    std::string phonenumber;
    std::string status;
    std::string firstname;
    std::string lastname;
    std::string nickname;
    std::string country;
    std::string city;
    std::string province;
    std::string address;
    std::string postal;
    std::string contact_phone;
    std::string contact_name;
    long long regtime = 0;
    std::vector<std::string> role;
    std::string loginmode;
    std::string pic;
    std::string sex;
    long long birth_time = 0;
    std::string job_title;
    std::string job;
    std::vector<std::string> hobbies;
};

// The user information of an account: "result" from the top level, the rest from "user" when that is
// present and not null (whatever its kind), else from the top level.
struct UserInfo {
    // Throws "must be json object or null!" when the reply is neither.
    static UserInfo fromJsonObject(const JsonQtValue& value);

    std::string result;
    std::string userid;
    std::string account;
    std::string email;
    long long companyid = 0;
    std::string phonenumber;
    std::string status;
    std::string firstname;
    std::string lastname;
    std::string nickname;
    std::string country;
    std::string province;
    std::string city;
    std::string address;
    std::string postal;
    long long regtime = 0;
    std::string pic;
    std::string sex;
    // A single text here; an array arrives as its compact JSON.
    std::string role;
    std::string comes_from;
    std::string departmentid;
    std::string loginmode;
};

// One account offered for sign-in. Never fails; a value that is not an object gives five empty texts.
struct LoginUserInfo {
    static LoginUserInfo fromJsonObject(const JsonQtValue& value);

    std::string userid;
    std::string account;
    std::string nickname;
    std::string company_name;
    std::string avatar_url;
};

// The accounts an SSID may sign in as, or that a new account must be registered.
struct LoginUsersInfo {
    // "login_users" is required, as an array, unless "need_register" reads true; then it is not looked at.
    static LoginUsersInfo fromJsonObject(const JsonQtValue& value);

    bool need_register = false;
    std::vector<LoginUserInfo> login_users;
};

// The authorisation state of the chosen account. Never fails.
struct AuthedUserInfo {
    static AuthedUserInfo fromJsonObject(const JsonQtValue& value);

    std::string phone;
    std::string double_check_types;
    bool auth_type_avaliable = false;
};

} // namespace nubokit

#endif
