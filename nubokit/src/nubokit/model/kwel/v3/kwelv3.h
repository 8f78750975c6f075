#ifndef NUBOKIT_MODEL_KWEL_V3_KWELV3_H
#define NUBOKIT_MODEL_KWEL_V3_KWELV3_H

// The records of the v3 version-history, reading-position and company-member replies.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One stored version of a file. The creator and the modifier are flat fields, read only when their object
// is present and not null; "corpid" and "reason" are integers kept as their decimal text.
struct FileHistoryInfo {
    // Throws std::runtime_error at the first required key that fails: "fname" to "deleted", then "name",
    // "avatar" and "corpid" of a given creator and modifier, then "reason".
    static FileHistoryInfo fromJsonObject(const JsonQtValue& entry);
    // Appends the versions of the array "histories"; a reply without that array adds nothing. One bad
    // version fails the whole list.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<FileHistoryInfo>& out);

    std::string id;
    std::string fileid;
    std::string groupid;
    std::string parentid;
    std::string fname;
    long long fsize = 0;
    std::string ftype;
    long long mtime = 0;
    long long store = 0;
    long long fver = 0;
    std::string fsha;
    std::string storeid;
    bool deleted = false;
    std::string creator_id;
    std::string creator_name;
    std::string creator_avatar;
    std::string creator_corpid;
    std::string modifier_id;
    std::string modifier_name;
    std::string modifier_avatar;
    std::string modifier_corpid;
    std::string reason;
};

// The last reading position of a file. A reply whose "mtime" is 0 or less holds none: it reads as this
// default record, with an empty fileid.
struct ReadMemoryInfo {
    // `fileId` is the id asked for. "mtime" is required. The position may stand at any of three levels:
    // reply -> "value" -> "read_memory" -> "data"; a level left out is read from the one above. "value" or
    // "read_memory" that is neither an object nor null throws.
    static ReadMemoryInfo fromJsonObject(const JsonQtValue& reply, const std::string& fileId);

    std::string fileid;
    std::string type;
    long long mtime = 0;
    // A stored position without a page index, gcp or edit_gcp reads -1 there.
    int pageindex = 0;
    long long gcp = 0;
    long long edit_gcp = 0;
    double offset_x = 0.0;
    double offset_y = 0.0;
    double zoom = 1.0;
    std::string content_type;
    std::string view_type;
    std::string device;
};

// One member of a company. Every key is optional; the contact fields come from the object "extends".
struct CorpMemberInfo {
    // Throws std::runtime_error only when `value` is neither an object nor null.
    static CorpMemberInfo fromJsonObject(const JsonQtValue& value);
    // The reply is the list itself: appends one member per element of an array; any other reply adds
    // nothing.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<CorpMemberInfo>& out);

    std::string nickname;
    std::string avatar;
    std::string sex;
    std::string status;
    long long birthday = 0;
    long long teamid = 0;
    long long corpid = 0;
    long long deptid = 0;
    long long userid = 0;
    std::string role;
    std::string title;
    std::string comment;
    long long ctime = 0;
    long long order = 0;
    std::string account;
    std::string email;
    std::string phone;
};

} // namespace nubokit

#endif
