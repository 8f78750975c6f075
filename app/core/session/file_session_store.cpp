/*
 * Keeps the session as one preference value, checking for the key before a read or a write but not
 * before a removal.
 */
#include "core/session/file_session_store.h"

#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"

SessionStore::Loaded FileSessionStore::load()
{
    if (!PreferenceHelper::hasEncryptKey()) {
        return {Status::Unreachable, std::string()};
    }
    std::string text = PreferenceHelper::getValue(PreferenceConst::PREFKEY_SESSION, std::string(), true);
    // A missing value comes back as the empty default, so a stored empty text counts as NotFound
    // too.
    if (text.empty()) {
        return {Status::NotFound, std::string()};
    }
    return {Status::Done, std::move(text)};
}

SessionStore::Status FileSessionStore::save(const std::string& sessionJson)
{
    if (!PreferenceHelper::hasEncryptKey()) {
        return Status::Unreachable;
    }
    PreferenceHelper::setValue(PreferenceConst::PREFKEY_SESSION, sessionJson, true);
    return Status::Done;
}

SessionStore::Status FileSessionStore::remove()
{
    PreferenceHelper::removeValue(PreferenceConst::PREFKEY_SESSION);
    return Status::Done;
}
