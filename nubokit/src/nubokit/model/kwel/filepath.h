#ifndef NUBOKIT_MODEL_KWEL_FILEPATH_H
#define NUBOKIT_MODEL_KWEL_FILEPATH_H

#include <map>
#include <string>

class JsonQtValue;

namespace nubokit {

// The folder chain of one file, outermost folder first and the file last.
struct FilePath {
    // Reads the required array "path"; each element needs the string "fname", its "fileid" is optional.
    static FilePath fromJsonObject(const JsonQtValue& reply);

    // The names joined with a backslash, without one at either end.
    std::string path;
    // The id of every element, keyed by the names up to it, each followed by a backslash: a key ending
    // in a backslash names a folder, the key equal to `path` names the file.
    std::map<std::string, std::string> pathFileIds;
};

} // namespace nubokit

#endif
