/*
 * Builds a note record from JSON that holds the fields either inside a "note" wrapper or directly.
 */
#include "nubokit/model/kwel/noteinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

NoteInfo NoteInfo::fromJsonObject(const JsonQtValue& value)
{
    // The reads below go to `note` alone, so keys beside a wrapper are ignored.
    const JsonQtValue note = memberOrSelf(value, "note");
    NoteInfo info;
    info.ctime = getInt64(note, "ctime");
    info.title = getString(note, "title");
    info.userid = getString(note, "userid");
    info.groupid = getString(note, "groupid");
    info.content = getString(note, "content");
    info.mtime = getInt64(note, "mtime");
    info.id = getString(note, "id");
    return info;
}

} // namespace nubokit
