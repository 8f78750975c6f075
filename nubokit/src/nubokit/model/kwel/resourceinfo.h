#ifndef NUBOKIT_MODEL_KWEL_RESOURCEINFO_H
#define NUBOKIT_MODEL_KWEL_RESOURCEINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A file the service keeps for one user under a resource type and a name. Every key is required.
struct ResourceInfo {
    // Reads the member "resource" when it is present and not null, else `value` itself.
    static ResourceInfo fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string userid;
    std::string sha1;
    // The object's id in `store`.
    std::string storid;
    long long ctime = 0;
    long long mtime = 0;
    long long size = 0;
    std::string type;
    std::string name;
    std::string store;
};

} // namespace nubokit

class UserResourceInfos {
public:
    // Appends one resource per element of the array "resources"; a missing, null or non-array member
    // adds nothing and is no error. Resources appended before a failing one stay in `out`.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::ResourceInfo>& out);
};

#endif
