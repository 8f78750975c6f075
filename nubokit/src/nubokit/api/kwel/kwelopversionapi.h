#ifndef NUBOKIT_API_KWEL_KWELOPVERSIONAPI_H
#define NUBOKIT_API_KWEL_KWELOPVERSIONAPI_H

#include "nubokit/api/kwel/ikwelopversionapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The operation-version family. Made and owned by the Kwel facade; it keeps no state, so any thread may
// call it.
class KwelOpversionApi : public KwelBaseApi, public nubokit::IKwelOpversionApi {
public:
    KwelOpversionApi();
    ~KwelOpversionApi() override;

    void getMaxOpversion(const nubokit::Session& session,
                         std::weak_ptr<nubokit::INuboCallback<long long>> callback) override;
    void getRawRoamingInfosByOpversion(
        const nubokit::Session& session, const GetRawRoamingParam& param,
        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RoamingInfo>>> callback) override;
};

#endif
