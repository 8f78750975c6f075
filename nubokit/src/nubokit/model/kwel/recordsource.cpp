/*
 * Lets record readers accept a value either wrapped in a member or bare.
 */
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

JsonQtValue memberOrSelf(const JsonQtValue& value, const char* key)
{
    JsonQtValue member = value.value(key);
    if (member.isNull()) {
        return JsonQtValue(value);
    }
    return member;
}

} // namespace nubokit
