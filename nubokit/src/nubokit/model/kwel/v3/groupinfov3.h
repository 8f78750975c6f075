#ifndef NUBOKIT_MODEL_KWEL_V3_GROUPINFOV3_H
#define NUBOKIT_MODEL_KWEL_V3_GROUPINFOV3_H

#include "nubokit/model/kwel/v3/groupuserinfov3.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The creator of a v3 group. Every key is optional, so any value reads.
struct GroupCreatorV3 {
    static GroupCreatorV3 fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string avatar;
    std::string corpid;
};

// A group as the v3 group API returns one, read from the group object itself (no wrapper).
struct GroupInfoV3 {
    // "default" and "creator" are required, in that order; every other key is optional.
    static GroupInfoV3 fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string corpid;
    std::string name;
    std::string type;
    std::string default_type;
    // JSON key "default".
    bool is_default = false;
    long long ctime = 0;
    long long mtime = 0;
    GroupCreatorV3 creator;
    long long member_count = 0;
    // 10 until parsed; a parsed reply without the key gives 0.
    long long member_count_limit = 10;
    std::vector<GroupUserInfoV3> recent_members;
    std::string user_role;
    // 1 until parsed; a parsed reply without the key gives 0.
    long long event_alert = 1;
};

} // namespace nubokit

class GroupInfosV3 {
public:
    // Appends one group per element of the required array "groups".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupInfoV3>& out);
};

#endif
