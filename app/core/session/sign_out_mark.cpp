/*
 * Keeps the mark as one preference value, which counts as set only when it equals SIGNED_OUT
 * exactly.
 */
#include "core/session/sign_out_mark.h"

#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"

namespace {
const char SIGNED_OUT[] = "1";
} // namespace

bool SignOutMark::isSet()
{
    return PreferenceHelper::getValue(PreferenceConst::PREFKEY_SIGNED_OUT, std::string()) == SIGNED_OUT;
}

void SignOutMark::set()
{
    PreferenceHelper::setValue(PreferenceConst::PREFKEY_SIGNED_OUT, SIGNED_OUT, false);
}

void SignOutMark::clear()
{
    // With no mark set, the preferences are left untouched.
    if (isSet())
        PreferenceHelper::removeValue(PreferenceConst::PREFKEY_SIGNED_OUT);
}
