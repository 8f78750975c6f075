#ifndef NUBOKIT_MODEL_KWEL_GROUPINFO_H
#define NUBOKIT_MODEL_KWEL_GROUPINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A group (team space) as the v1/v2 group API returns one. Every key is optional.
struct GroupInfo {
    // Reads the member "group" when it is present and not null, else `value` itself; fails only when
    // `value` is neither an object nor null.
    static GroupInfo fromJsonObject(const JsonQtValue& value);

    std::string status;
    std::string groupid;
    std::string name;
    std::string creator;
    long long ctime = 0;
    long long mtime = 0;
    long long price = 0;
    std::string group_type;
    std::string creator_nickname;
    long long utime = 0;
    long long member_count = 0;
    long long file_count = 0;
    long long note_count = 0;
    long long remain_file_count = 0;
    long long leftday = 0;
    std::string warning_msg;
    std::string help_link;
};

} // namespace nubokit

class GroupInfos {
public:
    // Appends one group per element of the required array "groups".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::GroupInfo>& out);
};

#endif
