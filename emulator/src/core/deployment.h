#pragma once
// The deployment settings file that points the client at this emulator (docs/deployment.md).

#include "core/services.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>

namespace emulator {

// The emulated proxy's endpoints, address:port: the deployment's fallback proxies and the address list's.
QJsonArray proxyEndpoints(const Services& services);

QJsonObject deploymentJson(const Services& services, const std::string& caFile);

} // namespace emulator
