/*
 * Lists the devices of the session's user and removes one of them, both on the same path over the
 * default targets.
 */
#include "nubokit/api/kwel/kweldeviceapi.h"

namespace nk = nubokit;

namespace {

const char* const DEVICES = "/api/devices";

} // namespace

KwelDeviceApi::KwelDeviceApi() = default;

KwelDeviceApi::~KwelDeviceApi() = default;

void KwelDeviceApi::dirDevices(const nk::Session& session,
                               std::weak_ptr<nk::INuboCallback<std::vector<nk::DeviceInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(DEVICES);
    // DeviceInfos reads the reply into the list; the element type is deduced from the callback.
    sendList<DeviceInfos>(*builder, Targets::Default, callback);
}

void KwelDeviceApi::deleteDevice(const nk::Session& session, const std::string& deviceId,
                                 std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::DELETE);
    // The device is named by a query parameter, not by a path segment as files are.
    builder->addPath(DEVICES).addParameter("devid", deviceId);
    sendVoid(*builder, Targets::Default, callback);
}
