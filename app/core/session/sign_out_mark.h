#ifndef APP_CORE_SESSION_SIGN_OUT_MARK_H
#define APP_CORE_SESSION_SIGN_OUT_MARK_H

// A note in preference.json that the user signed out, kept until a new session has been stored. A keyring
// whose collection is locked answers a removal with "not found", which cannot be told from a removal done;
// the mark keeps such a session from being restored at the next start, which removes it again instead. The
// mark holds no secret.
//
// Any thread. Takes only the preference store's lock, never the stored session's: it never waits for a keyring.
class SignOutMark {
public:
    static bool isSet();
    static void set();
    static void clear();
};

#endif
