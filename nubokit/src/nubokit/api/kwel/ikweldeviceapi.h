#ifndef NUBOKIT_API_KWEL_IKWELDEVICEAPI_H
#define NUBOKIT_API_KWEL_IKWELDEVICEAPI_H

// The devices on which the user is signed in to the document service: listing them and removing one. The
// Kwel facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A reply that does not read as the result reaches
// onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/deviceinfo.h"

namespace nubokit {

class Session;

class IKwelDeviceApi {
public:
    virtual ~IKwelDeviceApi() = default;

    // One device per member of the reply's "devs", in ascending device id; none when "devs" is no object.
    virtual void dirDevices(const Session& session, std::weak_ptr<INuboCallback<std::vector<DeviceInfo>>> callback) = 0;
    // The device id is the query value "devid"; an empty id sends the request without it.
    virtual void deleteDevice(const Session& session, const std::string& deviceId,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
