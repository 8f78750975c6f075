#ifndef NUBOKIT_MODEL_KWEL_CARDFILEINFO_H
#define NUBOKIT_MODEL_KWEL_CARDFILEINFO_H

#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/kweluserinfo.h"

class JsonQtValue;

namespace nubokit {

// The file a group card shows, with the user who created it.
class CardFileInfo : public FileInfo {
public:
    // Reads the object itself: no "result", no "fileinfo" wrapper, "fsha" required with no "sha1"
    // fallback; "store", "storeid", "remarkcount" and "b64fname" stay at their defaults. The object
    // "creator" is required after the file keys.
    static CardFileInfo fromJsonObject(const JsonQtValue& object);

    KwelUserInfo creator;
};

} // namespace nubokit

#endif
