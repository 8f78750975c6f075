#ifndef NUBOKIT_MODEL_KWEL_REMARKINFO_H
#define NUBOKIT_MODEL_KWEL_REMARKINFO_H

#include "nubokit/model/kwel/editor.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A remark (comment) on a card or a file. Every key is required.
struct RemarkInfo {
    // Reads the member "remark" when it is present and not null, else `value` itself.
    static RemarkInfo fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string parentid;
    std::string userid;
    Editor creator;
    std::string cardid;
    std::string content;
    long long ctime = 0;
    // The pin state as text; a JSON bool or number fails.
    std::string istop;
    std::vector<std::string> actions;
};

} // namespace nubokit

class RemarkInfos {
public:
    // Appends one remark per element of the required array "remarks".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::RemarkInfo>& out);
};

#endif
