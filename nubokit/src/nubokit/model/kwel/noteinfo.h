#ifndef NUBOKIT_MODEL_KWEL_NOTEINFO_H
#define NUBOKIT_MODEL_KWEL_NOTEINFO_H

#include <string>

class JsonQtValue;

namespace nubokit {

// A note written in a group. Every key is required.
struct NoteInfo {
    // Reads the member "note" when it is present and not null, else `value` itself.
    static NoteInfo fromJsonObject(const JsonQtValue& value);

    long long ctime = 0;
    std::string title;
    std::string userid;
    std::string groupid;
    std::string content;
    long long mtime = 0;
    std::string id;
};

} // namespace nubokit

#endif
