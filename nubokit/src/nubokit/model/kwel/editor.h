#ifndef NUBOKIT_MODEL_KWEL_EDITOR_H
#define NUBOKIT_MODEL_KWEL_EDITOR_H

#include <string>

class JsonQtValue;

namespace nubokit {

// The short author record that messages and remarks carry. Every key is required; the user id and kind
// are text, so numbers fail.
struct Editor {
    // Reads the given object itself (no wrapper).
    static Editor fromJsonObject(const JsonQtValue& value);

    std::string nickname;
    std::string pic;
    std::string userid;
    std::string utype;
};

} // namespace nubokit

#endif
