#ifndef NUBOKIT_MODEL_KWEL_V3_GROUPUSERINFOV3_H
#define NUBOKIT_MODEL_KWEL_V3_GROUPUSERINFOV3_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A member of a v3 group. Every key is optional; the contact fields come from the object "extends".
struct GroupUserInfoV3 {
    // Fails only when `value` is neither an object nor null.
    static GroupUserInfoV3 fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string avatar;
    std::string corpid;
    std::string role;
    std::string status;
    std::string account;
    std::string email;
    std::string phone;
};

} // namespace nubokit

class GroupUserInfosV3 {
public:
    // Appends one member per element of the required array "members".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupUserInfoV3>& out);
};

#endif
