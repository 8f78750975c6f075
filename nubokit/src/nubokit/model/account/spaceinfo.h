#ifndef NUBOKIT_MODEL_ACCOUNT_SPACEINFO_H
#define NUBOKIT_MODEL_ACCOUNT_SPACEINFO_H

class JsonQtValue;

namespace nubokit {

// A user's storage space, in the server's unit. Every key is required.
struct SpaceInfo {
    static SpaceInfo fromJsonObject(const JsonQtValue& json);

    long long used = 0;
    long long available = 0;
    long long total = 0;
};

} // namespace nubokit

#endif
