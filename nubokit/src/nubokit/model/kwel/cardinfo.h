#ifndef NUBOKIT_MODEL_KWEL_CARDINFO_H
#define NUBOKIT_MODEL_KWEL_CARDINFO_H

#include "nubokit/model/kwel/cardfileinfo.h"
#include "nubokit/model/kwel/kweluserinfo.h"
#include "nubokit/model/kwel/noteinfo.h"
#include "nubokit/model/kwel/remarkinfo.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One entry of a group's activity stream: a file or a note of the group, with its creator, its editor,
// the actions the service offers on it and its latest remark.
struct CardInfo {
    // Reads the member "card" when it is present and not null, else `value` itself. "file", "note" and
    // "last_remark" are optional: missing, null, or an empty object or array leaves the default; any
    // other value must parse. Every other key is required.
    static CardInfo fromJsonObject(const JsonQtValue& value);

    KwelUserInfo creator;
    std::string title;
    std::string target_id;
    std::string detail;
    std::string ctype;
    std::string id;
    // The three flags are text; a JSON bool or number fails.
    std::string display;
    std::string istop;
    KwelUserInfo editor;
    CardFileInfo file;
    long long mtime = 0;
    long long remarkcount = 0;
    std::string group_disabled;
    std::string groupid;
    std::vector<std::string> actions;
    std::string icon;
    NoteInfo note;
    RemarkInfo last_remark;
};

} // namespace nubokit

class CardInfos {
public:
    // Appends one card per element of the required array "cards".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::CardInfo>& out);
};

#endif
