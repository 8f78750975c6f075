#ifndef NUBOKIT_MODEL_KWEL_UPGRADEGROUP_H
#define NUBOKIT_MODEL_KWEL_UPGRADEGROUP_H

#include <string>

class JsonQtValue;

namespace nubokit {

// The service's answer to a group upgrade: its message and the charge. Every key is required.
struct UpgradeGroup {
    // Reads the member "data" when it is present and not null, else `value` itself.
    static UpgradeGroup fromJsonObject(const JsonQtValue& value);

    std::string msg;
    long long cost_per_month = 0;
    long long wealth = 0;
};

} // namespace nubokit

#endif
