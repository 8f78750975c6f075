/*
 * Builds activity cards from JSON. The list reader passes the reply's array to a helper that
 * produces CardInfo records, and each card hands its nested objects to the readers of their own
 * types. Optional parts go through one template that filters out the empty forms first.
 */
#include "nubokit/model/kwel/cardinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

namespace {

// Parses the optional member `key` into `field` unless the service left it out, as null or as an empty
// object or array.
template <typename Record> void readFilledMember(const JsonQtValue& card, const char* key, Record& field)
{
    const JsonQtValue member = opt(card, key);
    // The type is tested before the size, so each size call is made on the kind it belongs to.
    // Null, {} and [] count as empty; "" and 0 do not and go on to the record's reader.
    const bool empty =
        member.isNull() || (member.isObject() && member.memberSize() == 0) || (member.isArray() && member.size() == 0);
    if (!empty) {
        field = Record::fromJsonObject(member);
    }
}

} // namespace

CardInfo CardInfo::fromJsonObject(const JsonQtValue& value)
{
    // Every read below uses this value and not the argument, which is what lets {"card": {...}}
    // and a bare {...} give the same result.
    const JsonQtValue card = memberOrSelf(value, "card");
    CardInfo info;
    getStrArray(card, "actions", info.actions);
    // The choice rests on the members alone: ctype is not consulted, so a card can end up with
    // both a file and a note, or neither.
    readFilledMember(card, "file", info.file);
    readFilledMember(card, "note", info.note);
    readFilledMember(card, "last_remark", info.last_remark);
    info.creator = KwelUserInfo::fromJsonObject(get(card, "creator"));
    info.title = getString(card, "title");
    info.target_id = getString(card, "target_id");
    info.detail = getString(card, "detail");
    info.ctype = getString(card, "ctype");
    info.id = getString(card, "id");
    info.display = getString(card, "display");
    info.istop = getString(card, "istop");
    info.editor = KwelUserInfo::fromJsonObject(get(card, "editor"));
    info.mtime = getInt64(card, "mtime");
    info.remarkcount = getInt64(card, "remarkcount");
    info.group_disabled = getString(card, "group_disabled");
    info.groupid = getString(card, "groupid");
    info.icon = getString(card, "icon");
    return info;
}

} // namespace nubokit

void CardInfos::fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::CardInfo>& out)
{
    nubokit::getObjArray(reply, "cards", out);
}
