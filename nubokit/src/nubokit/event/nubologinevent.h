#ifndef NUBOKIT_EVENT_NUBOLOGINEVENT_H
#define NUBOKIT_EVENT_NUBOLOGINEVENT_H

// The usage events of an account login, sent by the task echo when a login task ends. `start` is the
// start mark (NuboTaskEcho::getTickCount()) taken when the task began waiting. Both throw what
// NuboInfoCollectBase::sendInfo throws (an invalid app-platform UID); they run on the task's thread.

class NuboException;

class NuboLoginEvent {
public:
    // "public_nubokit_login_success": duration.
    static void loginSuccess(unsigned long start);
    // "public_nubokit_login_fail": duration, fail type, error code, fail detail.
    static void loginException(const NuboException& e, unsigned long start);
};

#endif
