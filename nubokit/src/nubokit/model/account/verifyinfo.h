#ifndef NUBOKIT_MODEL_ACCOUNT_VERIFYINFO_H
#define NUBOKIT_MODEL_ACCOUNT_VERIFYINFO_H

// The account server's answers about second verification, identity checks and the accounts behind an
// SSID. Every key is optional and no reader fails: a missing key, one of the wrong kind, or a reply that
// is not an object keeps the defaults. Status texts keep the server's text form of any JSON value.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The state of the second verification at login, overall and per channel.
struct TwiceVerifyStatus {
    static TwiceVerifyStatus fromJsonObject(const JsonQtValue& reply);

    std::string userid;
    std::string twice_verify_status;
    std::string qq_verify_status;
    std::string wechat_verify_status;
};

// The WeChat sign-in reminder switch, as text ("true"/"false" for a JSON bool).
struct WechatRemminde {
    static WechatRemminde fromJsonObject(const JsonQtValue& reply);

    std::string open;
};

// A user's identity verification.
struct IdentifyStatus {
    static IdentifyStatus fromJsonObject(const JsonQtValue& reply);

    std::string idnumber;
    std::string name;
    // True only for JSON true or the text "true" in any case.
    bool need_verify = false;
    std::string result;
    int verified = 0;
};

// The outside-account profile behind an SSID that has no account yet.
struct UnRegisterInfo {
    static UnRegisterInfo fromJsonObject(const JsonQtValue& reply);

    std::string nickname;
    std::string avatar;
    std::string auth_type;
};

// One account an SSID may sign in as. An element that is not an object gives five empty texts.
struct AuthedUser {
    static AuthedUser fromJsonObject(const JsonQtValue& reply);

    std::string userid;
    std::string account;
    std::string nickname;
    std::string company_name;
    std::string avatar_url;
};

// The accounts an SSID may sign in as, and whether a new account must be registered.
struct AuthedUsers {
    static AuthedUsers fromJsonObject(const JsonQtValue& reply);

    // Kept as the server's text, not as a flag: true gives "true", 1 gives "1".
    std::string need_register;
    // Empty when "login_users" is missing, null or not an array.
    std::vector<AuthedUser> login_users;
};

} // namespace nubokit

#endif
