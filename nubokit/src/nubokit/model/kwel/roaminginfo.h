#ifndef NUBOKIT_MODEL_KWEL_ROAMINGINFO_H
#define NUBOKIT_MODEL_KWEL_ROAMINGINFO_H

// The roaming records of both API generations live together: they share one reader of the 24 roaming keys.

#include "nubokit/model/kwel/fileinfo.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A document used recently: the cloud file, the application and operation, the device where its use
// began and the device of its latest use. The v3 record extends it, hence the virtual destructor.
class RoamingInfo {
public:
    RoamingInfo() = default;
    RoamingInfo(const RoamingInfo&) = default;
    RoamingInfo(RoamingInfo&&) = default;
    RoamingInfo& operator=(const RoamingInfo&) = default;
    RoamingInfo& operator=(RoamingInfo&&) = default;
    virtual ~RoamingInfo() = default;

    // Reads "result" from `reply`, and the record from its "roaminginfo" member, or from `reply` itself
    // when that member is missing or null. Throws std::runtime_error at the first key that fails.
    static RoamingInfo fromJsonObject(const JsonQtValue& reply);

    std::string result;
    std::string roamingid;
    std::string fileid;
    std::string app_type;
    std::string operation;
    std::string name;
    std::string original_device_id;
    std::string original_device_name;
    std::string original_device_type;
    std::string current_device_id;
    // Read after current_device_type.
    std::string current_device_name;
    std::string current_device_type;
    long long ctime = 0;
    long long collection_time = 0;
    long long file_ctime = 0;
    std::string status;
    std::string path;
    long long size = 0;
    std::string userid;
    // True exactly when the value reads as the integer 1.
    bool is_tmp = false;
    std::string file_src;
    std::string moved_to_group;
    std::string external;
    // True exactly when the value reads as the integer 1.
    bool deleted = false;
    long long mtime = 0;
};

// A v3 roaming record: read from the object itself, with no wrapper and no "result".
class RoamingInfoV3 : public RoamingInfo {
public:
    static RoamingInfoV3 fromJsonObject(const JsonQtValue& object);

    std::string b64fname;
    std::string file_src_type;
    long long opv = 0;
    std::string summary;
    std::string thumbnail;
};

// The reply to creating a roaming record: the record and its cloud file, each when the reply has it.
struct RoamingExistFileInfo {
    static RoamingExistFileInfo fromJsonObject(const JsonQtValue& reply);

    RoamingInfo roaminginfo;
    FileInfo fileinfo;
};

} // namespace nubokit

class RoamingInfos {
public:
    // Appends one record per element of the required array "roaminginfos".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RoamingInfo>& out);
};

class RoamingInfosV3 {
public:
    // Appends one record per element of the array "roamings", or of `reply` itself when that member is
    // missing or null; throws "must be json array!" when that value is not an array.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RoamingInfoV3>& out);
};

#endif
