#ifndef NUBOKIT_MODEL_ACCOUNT_BINDINFO_H
#define NUBOKIT_MODEL_ACCOUNT_BINDINFO_H

// How an account is bound and reached, and the credentials for putting a new avatar picture into
// object storage. The credentials arrive in server replies; none is built in.

#include <map>
#include <string>

class JsonQtValue;

namespace nubokit {

// The bound e-mail address and phone number, the nicknames of the bound outside accounts and whether the
// e-mail address is confirmed. Each comes from its own member object; every key is optional.
struct AccountBindStatus {
    // Throws "must be json object or null!" when the reply is neither.
    static AccountBindStatus fromJsonObject(const JsonQtValue& reply);

    std::string email;
    std::string phone;
    std::string qq;
    std::string sina;
    std::string wechat;
    std::string xiaomi;
    // True exactly when "email"/"status" is the text "checked".
    bool email_checked = false;
};

// The user that a phone number or e-mail address belongs to. Both keys are required JSON strings.
struct GetByPhoneEmail {
    static GetByPhoneEmail fromJsonObject(const JsonQtValue& reply);

    std::string userid;
    std::string result;
};

// Temporary S3 credentials, bucket and object key for one avatar upload; keys inside "uptoken" when
// present and not null, else at the top level. Every key is required.
struct S3AuthInfo {
    S3AuthInfo(const std::string& accesskey, const std::string& secretkey, const std::string& sessiontoken,
               const std::string& bucket, long long expires, const std::string& key);

    static S3AuthInfo fromJsonObject(const JsonQtValue& reply);

    std::string accesskey;
    std::string secretkey;
    std::string sessiontoken;
    std::string bucket;
    long long expires;
    std::string key;
};

} // namespace nubokit

// Reads the bound phone number and e-mail address into a text map.
class PhoneEmail {
public:
    // Inserts ("phone", "phone"/"value") when the reply has the member "phone", then the same for "email";
    // an entry already in `out` is kept. A present member must be an object with a string "value": a null
    // one fails. Entries inserted before a failure stay in `out`.
    static void fromJsonObject(const JsonQtValue& reply, std::map<std::string, std::string>& out);
};

// The Qiniu upload token for an avatar picture: "uptoken"/"token", with no fallback to the top level.
struct AvatarQiNiuToken {
    explicit AvatarQiNiuToken(const std::string& token);

    // Throws "must be json object or null!" when the reply is neither; missing members give an empty token.
    static AvatarQiNiuToken fromJsonObject(const JsonQtValue& reply);

    std::string token;
};

#endif
