#ifndef NUBOKIT_MODEL_KWEL_ROAMINGLISTINFO_H
#define NUBOKIT_MODEL_KWEL_ROAMINGLISTINFO_H

#include "nubokit/model/kwel/roaminginfo.h"

#include <vector>

class JsonQtValue;

namespace nubokit {

// One page of roaming records with the sort key that asks for the next page.
struct RoamingListInfo {
    // Reads the required array "roaminginfos" first, then the required "sort_time", so that the list's
    // failure is the one reported when both are bad.
    static RoamingListInfo fromJsonObject(const JsonQtValue& reply);

    long long sort_time = 0;
    std::vector<RoamingInfo> roaminginfos;
};

} // namespace nubokit

#endif
