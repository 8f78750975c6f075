/*
 * Reads a card reference from its JSON object, leaving the nested note and file to readers of
 * their own.
 */
#include "nubokit/model/kwel/card.h"

#include "json/jsonutil.h"

namespace nubokit {

CardNote CardNote::fromJsonObject(const JsonQtValue& object)
{
    CardNote info;
    info.title = optString(object, "title");
    return info;
}

CardFile CardFile::fromJsonObject(const JsonQtValue& object)
{
    CardFile info;
    info.fname = optString(object, "fname");
    return info;
}

Card Card::fromJsonObject(const JsonQtValue& object)
{
    Card info;
    // opt hands on an empty value when the part is absent, which ends as an empty title or file
    // name; the three ids and type below are demanded.
    info.note = CardNote::fromJsonObject(opt(object, "note"));
    info.file = CardFile::fromJsonObject(opt(object, "file"));
    info.target_id = getString(object, "target_id");
    info.id = getString(object, "id");
    info.ctype = getString(object, "ctype");
    return info;
}

} // namespace nubokit
