#ifndef NUBOKIT_MODEL_KWEL_V3_PERMISSION_H
#define NUBOKIT_MODEL_KWEL_V3_PERMISSION_H

#include "nubokit/model/kwel/useracl.h"

#include <vector>

class JsonQtValue;

namespace nubokit {

// The user's rights on one group root folder. Unlike the v3 file record, the ids stay numbers.
struct Permission {
    static Permission fromJsonObject(const JsonQtValue& entry);

    long long groupid = 0;
    long long fileid = 0;
    // Read only when "user_acl" is present and not null.
    UserAcl user_acl;
};

} // namespace nubokit

class Permissions {
public:
    // Appends one entry per element of the array "permission"; a missing, null or non-array member adds
    // nothing and is no error.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::Permission>& out);
};

#endif
