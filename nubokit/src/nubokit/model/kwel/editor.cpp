/*
 * Fills a short author record from four required text keys, so the first bad key abandons the
 * whole record.
 */
#include "nubokit/model/kwel/editor.h"

#include "json/jsonutil.h"

namespace nubokit {

Editor Editor::fromJsonObject(const JsonQtValue& value)
{
    Editor info;
    info.nickname = getString(value, "nickname");
    info.pic = getString(value, "pic");
    info.userid = getString(value, "userid");
    info.utype = getString(value, "utype");
    return info;
}

} // namespace nubokit
