#ifndef NUBOKIT_MODEL_KWEL_KWELUSERINFO_H
#define NUBOKIT_MODEL_KWEL_KWELUSERINFO_H

#include "nubokit/model/account/vipinfo.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A user of the document service. Every key of its own is optional; only a present membership block
// ("vip_info") can make it fail.
struct KwelUserInfo {
    // Reads the member "user" when it is present and not null, else `value` itself.
    static KwelUserInfo fromJsonObject(const JsonQtValue& value);

    std::string thirdid;
    long long login_first = 0;
    std::string utype;
    long long activity = 0;
    std::string userid;
    long long regtime = 0;
    long long last_charge_time = 0;
    std::string group_status;
    std::string pic;
    std::string nickname;
    long long last_login_time = 0;
    // True exactly when the value reads as the integer 1.
    bool roamingswitch = false;
    VipInfo vip_info;
};

} // namespace nubokit

class KwelUsers {
public:
    // Appends one user per element of the required array "users".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::KwelUserInfo>& out);
};

#endif
