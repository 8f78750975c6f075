#ifndef NUBOKIT_MODEL_KWEL_GROUPUSERINFO_H
#define NUBOKIT_MODEL_KWEL_GROUPUSERINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A member of a group as the v1/v2 group API returns one. Every key is required.
struct GroupUserInfo {
    // Reads the member "member" when it is present and not null, else `value` itself.
    static GroupUserInfo fromJsonObject(const JsonQtValue& value);

    std::string utype;
    std::string pic;
    std::string userid;
    long long regtime = 0;
    std::string role;
    std::string nickname;
};

} // namespace nubokit

class GroupUserInfos {
public:
    // Appends one member per element of the required array "members".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupUserInfo>& out);
};

#endif
