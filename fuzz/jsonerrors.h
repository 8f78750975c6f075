#ifndef FUZZ_JSONERRORS_H
#define FUZZ_JSONERRORS_H

// What a reader of outside JSON may throw: the NuboException family, or one of the JSON accessors' standard
// errors with its fixed text. Anything else (another type, or a text that comes from deeper down, such as
// "basic_string::substr") is a finding.

#include "exception/nuboexception.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace fuzz {

inline bool isExpectedJsonError(const std::exception& error)
{
    if (dynamic_cast<const NuboException*>(&error)) {
        return true;
    }
    static const char* const runtimeTexts[] = {
        "must be json object or null!",
        "must be json object!",
        "must be json array!",
        "cannot modify ref value!",
        "must be json array or object!",
        "only allow create object or array type!",
        "must be mutable!",
        "must be the same allocator!",
        "Null key.",
        "json object don't has the key!",
        "json value is not a bool.",
        "json value is not a string.",
        "json can not convert to int64.",
        "json can not convert to double.",
        "json is not a array.",
        "json error",
    };
    const char* const text = error.what();
    if (typeid(error) == typeid(std::runtime_error)) {
        for (const char* expected : runtimeTexts) {
            if (std::strcmp(text, expected) == 0) {
                return true;
            }
        }
        return false;
    }
    // The number readers', as std::stoll and std::stod raise them for "", a lone sign or a number out of range.
    return (typeid(error) == typeid(std::invalid_argument) || typeid(error) == typeid(std::out_of_range)) &&
        (std::strcmp(text, "stoll") == 0 || std::strcmp(text, "stod") == 0);
}

} // namespace fuzz

#endif
