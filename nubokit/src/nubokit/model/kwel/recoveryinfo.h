#ifndef NUBOKIT_MODEL_KWEL_RECOVERYINFO_H
#define NUBOKIT_MODEL_KWEL_RECOVERYINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A deleted file in a recycle bin, which can be restored.
struct RecoveryInfo {
    // Reads `value` itself (no wrapper). "parentid", "groupid" and "fileid" are optional; every other
    // key is required.
    static RecoveryInfo fromJsonObject(const JsonQtValue& value);

    std::string fsha;
    long long ctime = 0;
    std::string parentid;
    long long fsize = 0;
    long long fver = 0;
    std::string ftype;
    std::string fname;
    long long mtime = 0;
    std::string groupid;
    std::string fileid;
};

} // namespace nubokit

class RecoveryInfos {
public:
    // Appends one entry per element of the member "fileinfo", or of `reply` itself when that member is
    // missing or null, since the service answers in both forms. A value that is not an array adds nothing.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RecoveryInfo>& out);
};

#endif
