#ifndef NUBOKIT_MODEL_ACCOUNT_VIPINFO_H
#define NUBOKIT_MODEL_ACCOUNT_VIPINFO_H

// A user's membership ("vip") state: the current membership, its enabled items and the user's privileges,
// and every membership an account holds.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One enabled membership item. Every key is optional.
struct VipEnabled {
    static VipEnabled fromJsonObject(const JsonQtValue& json);

    long long memberid = 0;
    long long expire_time = 0;
    std::string name;
};

// One membership. Every key is optional.
struct Vip {
    static Vip fromJsonObject(const JsonQtValue& json);

    long long expire_time = 0;
    long long memberid = 0;
    // True until parsed; a parsed membership shows adverts only when "has_ad" reads as the integer 1.
    bool has_ad = true;
    std::string name;
    std::vector<VipEnabled> enabled;
};

// One privilege of the user. Every key is required.
struct Privilege {
    static Privilege fromJsonObject(const JsonQtValue& json);

    std::string spid;
    long long expire_time = 0;
    long long times = 0;
};

// The membership figures of a user, the current membership and the privileges.
struct VipInfo {
    // The five figures are required; the membership comes from "vip", or from the top level when that
    // member is missing or null.
    static VipInfo fromJsonObject(const JsonQtValue& json);

    Vip vip;
    long long exp = 0;
    long long level = 0;
    long long wealth = 0;
    long long total_buy = 0;
    long long total_cost = 0;
    std::vector<Privilege> privilege;
};

// Every membership the account holds, with the server's time. Every key is optional; a reply that is not
// an object gives the defaults.
struct AccountVips {
    static AccountVips fromJsonObject(const JsonQtValue& json);

    long long server_time = 0;
    // Empty when "vips" is missing, null or not an array.
    std::vector<Vip> vips;
};

} // namespace nubokit

#endif
