/*
 * Builds a file's path and its id map in one pass, then renames the last key from folder form to
 * file form.
 */
#include "nubokit/model/kwel/filepath.h"

#include "json/jsonutil.h"

namespace nubokit {

FilePath FilePath::fromJsonObject(const JsonQtValue& reply)
{
    FilePath info;
    std::string names;
    const JsonQtValue elements = getArray(reply, "path");
    for (auto it = elements.begin(), end = elements.end(); it != end; ++it) {
        names += getString(*it, "fname");
        names += '\\';
        // For A, B and c the keys are "A\", "A\B\" and "A\B\c\" at first.
        info.pathFileIds[names] = optString(*it, "fileid");
    }
    if (!info.pathFileIds.empty()) {
        // The file itself is named without the trailing backslash.
        auto last = info.pathFileIds.find(names);
        // Copied before erase, which invalidates the iterator.
        const std::string fileId = last->second;
        info.pathFileIds.erase(last);
        names.pop_back();
        info.pathFileIds[names] = fileId;
    }
    info.path = names;
    return info;
}

} // namespace nubokit
