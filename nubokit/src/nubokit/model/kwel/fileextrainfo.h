#ifndef NUBOKIT_MODEL_KWEL_FILEEXTRAINFO_H
#define NUBOKIT_MODEL_KWEL_FILEEXTRAINFO_H

#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/roaminginfo.h"

#include <string>

class JsonQtValue;

namespace nubokit {

// A file's extra information: on "ok" the file and its roaming record, on a wrong share-link password the
// service's message and help text. Fails only through the nested records.
struct FileExtraInfo {
    static FileExtraInfo fromJsonObject(const JsonQtValue& reply);

    std::string result;
    FileInfo fileinfo;
    RoamingInfo roaminginfo;
    std::string msg;
    std::string help_info;
};

} // namespace nubokit

#endif
