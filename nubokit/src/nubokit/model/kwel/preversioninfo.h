#ifndef NUBOKIT_MODEL_KWEL_PREVERSIONINFO_H
#define NUBOKIT_MODEL_KWEL_PREVERSIONINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One stored earlier version of a file. Every key is required.
struct PreVersionInfo {
    // Reads `value` itself.
    static PreVersionInfo fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string fileid;
    std::string groupid;
    std::string userid;
    long long fsize = 0;
    long long mtime = 0;
    long long reason = 0;
    std::string storid;
    std::string user_nickname;
    std::string user_pic;
    bool isfirst = false;
    std::string fsha;
    long long fver = 0;
};

} // namespace nubokit

class PreVersionInfos {
public:
    // Appends one version per element of the required array "preversions"; the first element that fails
    // ends the reading with its error.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::PreVersionInfo>& out);
};

#endif
