#ifndef NUBOKIT_MODEL_KWEL_DEVICEINFO_H
#define NUBOKIT_MODEL_KWEL_DEVICEINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A device on which the user is signed in.
struct DeviceInfo {
    // Reads one device value; `id` is its member name inside "devs".
    static DeviceInfo fromJsonObject(const JsonQtValue& device, const std::string& id);
    // The list form, for the reply parsers: the same as DeviceInfos::fromJsonObject.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<DeviceInfo>& out);

    std::string id;
    std::string ip;
    std::string name;
    std::string client_ver;
    long long last_time = 0;
    std::string dev_type;
};

} // namespace nubokit

class DeviceInfos {
public:
    // Appends one device per member of the object "devs", in ascending member name; a "devs" that is not
    // an object adds nothing and is no error. Devices appended before a failing one stay in `out`.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::DeviceInfo>& out);
};

#endif
