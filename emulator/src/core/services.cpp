#include "core/services.h"

#include "core/roles.h"

namespace emulator {

std::string Services::roleUrl(const std::string& role) const
{
    return emulator::roleUrl(role, ports);
}

std::optional<Signer> Services::findSigner(const std::string& accessId) const
{
    if (accessId.empty())
        return std::nullopt;
    if (accessId == appKeyPair.accessId)
        return Signer{SignerKind::App, appKeyPair, {}};
    if (accessId == vasKeyPair.accessId)
        return Signer{SignerKind::Vas, vasKeyPair, {}};
    if (auto session = store.sessionByAccessId(accessId))
        return Signer{SignerKind::Session, KeyPair{session->accessId, session->secretKey}, session->zorvSid};
    return std::nullopt;
}

} // namespace emulator
