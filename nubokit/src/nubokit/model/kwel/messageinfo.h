#ifndef NUBOKIT_MODEL_KWEL_MESSAGEINFO_H
#define NUBOKIT_MODEL_KWEL_MESSAGEINFO_H

#include "nubokit/model/kwel/card.h"
#include "nubokit/model/kwel/editor.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One message the user received or sent: its sender and the card it concerns.
struct MessageInfo {
    // Reads `value` itself (no wrapper). Every key is required: a missing or null "creator" or "card"
    // fails on the first key its own reader needs.
    static MessageInfo fromJsonObject(const JsonQtValue& value);

    std::string content;
    long long ctime = 0;
    Editor creator;
    std::string group_name;
    std::string mtype;
    std::string id;
    Card card;
};

} // namespace nubokit

class MessageInfos {
public:
    // Appends one message per element of the required array "messages".
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::MessageInfo>& out);
};

#endif
