#ifndef APP_CORE_PREFERENCE_PREFERENCE_HELPER_H
#define APP_CORE_PREFERENCE_PREFERENCE_HELPER_H

#include "utils/deployment.h"

#include <string>

// The application's few settings between runs: one JSON object of text members in
// <sessions folder>/preference.json. The file is cached in memory and every change is written through at
// once, whole and atomically, readable by the user alone. Values may be scrambled on the way in and
// descrambled on the way out.
//
// Failures reach no caller: a file that cannot be read gives the defaults and drops changes; a file that
// cannot be written keeps the change in memory for this run. Values never reach a log.
//
// Any thread: one process-wide recursive lock serialises every call. Callers that hold the user manager's or
// the stored session's lock take this one after theirs; this one is taken last.
class PreferenceHelper {
public:
    // The 25-byte scrambling key, from the deployment ("app.preferenceKey").
    static const DeploymentSetting<std::string> ENCRYPT_KEY;
    static const size_t ENCRYPT_KEY_LENGTH = 25;
    // Whether ENCRYPT_KEY has its 25 bytes; without them nothing is scrambled or descrambled.
    static bool hasEncryptKey();

    static std::string getValue(const std::string& key, const std::string& defaultValue);
    // The member's text, descrambled when asked; the default when the member is missing or not a text, or
    // when descrambling is asked for without a key. Descrambling does not check its result.
    static std::string getValue(const std::string& key, const std::string& defaultValue, const bool& decrypt);
    // Scrambled when asked; without a key a value to scramble is not stored at all.
    static void setValue(const std::string& key, const std::string& value, const bool& encrypt);
    // Rewrites the file even when the member was not there.
    static void removeValue(const std::string& key);

    // Each byte XORed with the key's byte at its index modulo 25, then standard Base64 when asked. "" without
    // a key.
    static std::string simpleEncrypt(const std::string& text, const bool& toBase64);
    // Standard Base64 decoding (characters outside the alphabet skipped), then the same XOR. "" without a key.
    static std::string simpleDecrypt(const std::string& text);

    // Tests: forgets the cache and the file's path, so the next call finds the file afresh.
    static void forgetCache();

private:
    static bool init();
    static bool syncToDisk();
    static std::string xorWithKey(const std::string& bytes, const std::string& key);
};

#endif
