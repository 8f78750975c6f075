#ifndef NUBOKIT_API_KWEL_KWELDEVICEAPI_H
#define NUBOKIT_API_KWEL_KWELDEVICEAPI_H

#include "nubokit/api/kwel/ikweldeviceapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The device family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelDeviceApi : public nubokit::IKwelDeviceApi, public KwelBaseApi {
public:
    KwelDeviceApi();
    ~KwelDeviceApi() override;

    void dirDevices(const nubokit::Session& session,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::DeviceInfo>>> callback) override;
    void deleteDevice(const nubokit::Session& session, const std::string& deviceId,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
