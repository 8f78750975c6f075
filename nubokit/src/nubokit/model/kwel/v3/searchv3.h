#ifndef NUBOKIT_MODEL_KWEL_V3_SEARCHV3_H
#define NUBOKIT_MODEL_KWEL_V3_SEARCHV3_H

// The records of the v3 search replies. Required keys throw std::runtime_error at the first that fails;
// optional ones take their defaults.

#include "nubokit/model/kwel/v3/fileinfov3.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One user found by a user search.
struct SearchUserInfo {
    // "name", "phone", "email" and "avatar" are required strings; "id" and "corpid" are any value, as text.
    static SearchUserInfo fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string phone;
    std::string email;
    std::string avatar;
    std::string corpid;
};

// List reader of a user search.
class SearchUserInfos {
public:
    // Appends the users of the array "users"; a reply without that array adds nothing.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<SearchUserInfo>& out);
};

// One page of a file search. Fails only when a file of "files" does.
struct SearchFilesResult {
    static SearchFilesResult fromJsonObject(const JsonQtValue& reply);

    std::vector<FileInfoV3> files;
    long long total = 0;
    long long status = 0;
};

// The user's file-search switch, read from the reply's "user", or from the reply itself without one.
struct SearchSwitchInfo {
    // "ctime", "mtime", "etime" and "status" are required integers.
    static SearchSwitchInfo fromJsonObject(const JsonQtValue& reply);

    std::string userid;
    long long ctime = 0;
    long long mtime = 0;
    long long etime = 0;
    long long status = 0;
};

} // namespace nubokit

#endif
