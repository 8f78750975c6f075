#ifndef NUBOKIT_MODEL_KWEL_GROUPCOUNTINFO_H
#define NUBOKIT_MODEL_KWEL_GROUPCOUNTINFO_H

class JsonQtValue;

namespace nubokit {

// How many groups of each kind the caller has. Every key is required.
struct GroupCountInfo {
    // Reads the member "count" when it is present and not null, else `value` itself.
    static GroupCountInfo fromJsonObject(const JsonQtValue& value);

    long long super = 0;
    long long normal = 0;
    long long total = 0;
    long long advanced = 0;
    long long team = 0;
};

} // namespace nubokit

#endif
