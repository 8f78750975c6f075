#ifndef APP_CORE_USER_QX_USER_MANAGER_H
#define APP_CORE_USER_QX_USER_MANAGER_H

// The browser window's view of the user manager of getCoreServerInstance. GUI thread.
class QxUserManager {
public:
    static QxUserManager* instance();
    virtual ~QxUserManager() = default;

    // Signs out and tells the server in the background (the user menu's sign-out).
    void logout();
    bool isLogined();
};

#endif
