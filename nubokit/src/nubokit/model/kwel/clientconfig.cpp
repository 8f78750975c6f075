/*
 * Unpacks the configuration in two steps because it arrives as JSON text inside a string: {"cfg":
 * "{\"allow_cache\":1}"} gives 1.
 */
#include "nubokit/model/kwel/clientconfig.h"

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"

namespace nubokit {

ClientConfig ClientConfig::fromJsonObject(const JsonQtValue& reply)
{
    ClientConfig config;
    // The strict step; what follows is lenient.
    const std::string text = getString(reply, "cfg");
    JsonQtDoc inner;
    if (inner.parse(text)) {
        config.allow_cache = optInt(inner, "allow_cache", 0);
    }
    return config;
}

} // namespace nubokit
