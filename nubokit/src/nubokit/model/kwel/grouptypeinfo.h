#ifndef NUBOKIT_MODEL_KWEL_GROUPTYPEINFO_H
#define NUBOKIT_MODEL_KWEL_GROUPTYPEINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// The creation quota and limits of one kind of group. Every key is required.
struct GroupTypeInfo {
    // Reads `value` itself (no wrapper).
    static GroupTypeInfo fromJsonObject(const JsonQtValue& value);

    std::string group_type;
    long long created_count = 0;
    long long free_count = 0;
    long long member_limit = 0;
    long long file_limit = 0;
    long long price = 0;
};

} // namespace nubokit

class GroupTypeInfos {
public:
    // Appends one kind per element of the required array "creationinfos".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupTypeInfo>& out);
};

#endif
