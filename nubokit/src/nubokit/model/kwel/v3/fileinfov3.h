#ifndef NUBOKIT_MODEL_KWEL_V3_FILEINFOV3_H
#define NUBOKIT_MODEL_KWEL_V3_FILEINFOV3_H

#include "nubokit/model/kwel/useracl.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One label attached to a v3 file. Every key is optional, so any value reads.
struct Label {
    static Label fromJsonObject(const JsonQtValue& label);

    std::string labelid;
    std::string name;
    std::string type;
    long long ctime = 0;
};

// A cloud file of the v3 APIs, read from the file object itself (no wrapper, no "result").
struct FileInfoV3 {
    // Throws std::runtime_error at the first key that fails.
    static FileInfoV3 fromJsonObject(const JsonQtValue& file);

    // The three ids arrive as JSON integers and are kept as their decimal text.
    std::string id;
    std::string groupid;
    std::string parentid;
    std::string fname;
    long long fsize = 0;
    std::string ftype;
    long long ctime = 0;
    long long mtime = 0;
    long long store = 0;
    long long fver = 0;
    std::string fsha;
    std::string storeid;
    bool deleted = false;
    std::string secure_guid;
    // Read only when "creator" is present and not null; its three keys are then required.
    long long creator_id = 0;
    std::string creator_name;
    std::string creator_avatar;
    // Same rule, for "modifier".
    long long modifier_id = 0;
    std::string modifier_name;
    std::string modifier_avatar;
    // Read only when "user_acl" is present and not null.
    UserAcl user_acl;
    std::vector<Label> labels;
    // Search-hit fragments, from "highlight" then "file_content" and "file_name".
    std::vector<std::string> highlight_file_content;
    std::vector<std::string> highlight_file_name;
};

} // namespace nubokit

// List reader of v3 file replies.
class FileInfosV3 {
public:
    // Appends the files of the array "files"; any other non-null value adds nothing. Throws "json error"
    // when "files" is missing or null.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FileInfoV3>& out);
};

#endif
