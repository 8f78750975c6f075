#ifndef NUBOKIT_NUBONOTICE_H
#define NUBOKIT_NUBONOTICE_H

#include <memory>

#include "nubokit/inubonotice.h"

class NuboNoticeApi;

// Made only by the module's factory. Nothing changes after construction; the API object reads its server
// from the configuration at each request, so the facade may be made before the SDK is configured.
class NuboNotice : public nubokit::INuboNotice {
public:
    NuboNotice();
    ~NuboNotice() override;
    NuboNotice(const NuboNotice&) = delete;
    NuboNotice& operator=(const NuboNotice&) = delete;

    nubokit::INuboNoticeApi* getNoticeApi() override;

private:
    std::unique_ptr<NuboNoticeApi> m_noticeApi;
};

#endif
