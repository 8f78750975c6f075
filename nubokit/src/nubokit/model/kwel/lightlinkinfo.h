#ifndef NUBOKIT_MODEL_KWEL_LIGHTLINKINFO_H
#define NUBOKIT_MODEL_KWEL_LIGHTLINKINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A share link: one file opened to other users, with its access code and counters. Ids are kept as text.
struct LightlinkInfo {
    // Reads `value` itself (no wrapper). Every key is optional and a mistyped one reads as its default,
    // so this never fails; a parsed record holds `clicked` 0 when the reply has none.
    static LightlinkInfo fromJsonObject(const JsonQtValue& value);

    std::string parent;
    std::string url;
    long long fsize = 0;
    std::string pic;
    std::string userid;
    std::string groupid;
    std::string nickname;
    long long mtime = 0;
    long long ctime = 0;
    std::string fname;
    // The link's own id; `fileid` is the shared file's.
    std::string sid;
    std::string chkcode;
    std::string fileid;
    std::string type;
    // Text, although the service may send a number.
    std::string user_count;
    long long clicked = -1;
    // As received; nothing decodes it.
    std::string b64name;
};

} // namespace nubokit

class LightlinkInfos {
public:
    // Appends one link per element of the required array "lightlinks".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::LightlinkInfo>& out);
};

#endif
