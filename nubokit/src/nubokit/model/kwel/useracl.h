#ifndef NUBOKIT_MODEL_KWEL_USERACL_H
#define NUBOKIT_MODEL_KWEL_USERACL_H

class JsonQtValue;

namespace nubokit {

// The signed-in user's rights on one cloud file, kept exactly as the service sends them (no range check).
struct UserAcl {
    // Reads the eleven flags, all required, in declaration order.
    static UserAcl fromJsonObject(const JsonQtValue& acl);

    long long read = 0;
    long long new_empty = 0;
    long long upload = 0;
    long long update = 0;
    long long rename = 0;
    long long move = 0;
    long long copy = 0;
    long long share = 0;
    // JSON key "delete", which cannot name a member.
    long long remove = 0;
    long long download = 0;
    long long secret = 0;
};

} // namespace nubokit

#endif
