/*
 * Reads the devices a user is signed in on. The reply keys them by id in an object and not in an
 * array, so the list reader walks the members and passes each name along with its value to the
 * single-device reader.
 */
#include "nubokit/model/kwel/deviceinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

DeviceInfo DeviceInfo::fromJsonObject(const JsonQtValue& device, const std::string& id)
{
    DeviceInfo info;
    // The id comes from the caller because the device value itself is not asked for one: "devs":
    // {"a1": {...}} gives id "a1".
    info.id = id;
    info.ip = getString(device, "ip");
    info.name = getString(device, "name");
    info.client_ver = getString(device, "client_ver");
    info.last_time = getInt64(device, "last_time");
    info.dev_type = getString(device, "dev_type");
    return info;
}

void DeviceInfo::fromJsonObject(const JsonQtValue& reply, std::vector<DeviceInfo>& out)
{
    DeviceInfos::fromJsonObject(reply, out);
}

} // namespace nubokit

void DeviceInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::DeviceInfo>& out)
{
    const JsonQtValue devs = reply.value("devs");
    // Checked before the walk, since member iteration is meant for objects.
    if (!devs.isObject()) {
        return;
    }
    for (auto it = devs.memberBegin(), end = devs.memberEnd(); it != end; ++it) {
        out.push_back(nubokit::DeviceInfo::fromJsonObject(it.value(), it.key()));
    }
}
