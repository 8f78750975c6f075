#include "nubokit/api/sign/accountreqbuilder.h"

#include <memory>

#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/nuboconstants.h"
#include "thread/nubomutex.h"

namespace {

// The cached copy of the configured application key pair, compared and refreshed under its own lock so
// that no builder ever copies a half-replaced pair.
NuboMutex sKeyPairMutex;
nubokit::SignKeyPair KEY_PAIR;

nubokit::SignKeyPair getSignKeyPair()
{
    NuboMutexGuard guard(&sKeyPairMutex);
    NuboConfig* config = NuboConfig::instance();
    const std::string accessId = config->getAccessId();
    const std::string secretKey = config->getSecretKey();
    if (KEY_PAIR.getAccessId() != accessId || KEY_PAIR.getSecretKey() != secretKey) {
        KEY_PAIR = nubokit::SignKeyPair(accessId, secretKey);
    }
    return KEY_PAIR;
}

} // namespace

AccountReqBuilder::AccountReqBuilder(const std::string& server, SignReqBuilder::Req req)
    : SignReqBuilder(server, getSignKeyPair(), req)
{
    const std::shared_ptr<nubokit::INuboContext> context = NuboConfig::instance()->getContext();
    addHeader(nubokit::API_KEY_X_APP_VERSION, context->getAppVersion());
}

AccountReqBuilder::~AccountReqBuilder() = default;

bool AccountReqBuilder::isContainsAppAccessId(const std::string& text)
{
    const std::string accessId = getSignKeyPair().getAccessId();
    return accessId.empty() || text.find(accessId) != std::string::npos;
}
