#ifndef NUBOKIT_MODEL_KWEL_GROUPJOININFO_H
#define NUBOKIT_MODEL_KWEL_GROUPJOININFO_H

#include <string>

class JsonQtValue;

namespace nubokit {

// A group's invitation link and the access code that goes with it. Both keys are required.
struct GroupJoinInfo {
    // Reads the member "link" when it is present and not null, else `value` itself.
    static GroupJoinInfo fromJsonObject(const JsonQtValue& value);

    std::string url;
    std::string chkcode;
};

} // namespace nubokit

#endif
