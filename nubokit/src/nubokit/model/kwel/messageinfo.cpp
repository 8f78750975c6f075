/*
 * Turns a JSON message into a record, handing the nested sender and card to their own readers, and
 * a reply's "messages" array into a vector of such records.
 */
#include "nubokit/model/kwel/messageinfo.h"

#include "json/jsonutil.h"

namespace nubokit {

MessageInfo MessageInfo::fromJsonObject(const JsonQtValue& value)
{
    MessageInfo info;
    info.content = getString(value, "content");
    info.ctime = getInt64(value, "ctime");
    // The sender is read before the strings below, so its error wins when both are bad.
    info.creator = Editor::fromJsonObject(value.value("creator"));
    info.group_name = getString(value, "group_name");
    info.mtype = getString(value, "mtype");
    info.id = getString(value, "id");
    info.card = Card::fromJsonObject(value.value("card"));
    return info;
}

} // namespace nubokit

void MessageInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::MessageInfo>& out)
{
    nubokit::getObjArray(reply, "messages", out);
}
