#pragma once
// The deployment settings file that points the client at this emulator (docs/deployment.md).

#include "core/services.h"

#include <QJsonObject>

#include <string>

namespace emulator {

QJsonObject deploymentJson(const Services& services, const std::string& caFile);

} // namespace emulator
