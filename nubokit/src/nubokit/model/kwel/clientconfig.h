#ifndef NUBOKIT_MODEL_KWEL_CLIENTCONFIG_H
#define NUBOKIT_MODEL_KWEL_CLIENTCONFIG_H

class JsonQtValue;

namespace nubokit {

// The client configuration the service hands out. Only the cache switch is kept.
struct ClientConfig {
    // Requires the string "cfg" and reads "allow_cache" from the JSON text it holds. Text that is not
    // JSON, a root that is not an object, or an absent or unconvertible member give 0 without a failure;
    // a value beyond 32 bits keeps its low 32 bits.
    static ClientConfig fromJsonObject(const JsonQtValue& reply);

    int allow_cache = 0;
};

} // namespace nubokit

#endif
