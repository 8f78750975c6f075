/*
 * Forwards the browser window's sign-out and its signed-in check to the core server's user
 * manager, keeping no user state itself.
 */
#include "core/user/qx_user_manager.h"

#include "core/qx_core_server.h"

QxUserManager* QxUserManager::instance()
{
    static QxUserManager manager;
    return &manager;
}

void QxUserManager::logout()
{
    QxCore::getCoreServerInstance()->getUserMgr()->logout(false);
}

bool QxUserManager::isLogined()
{
    return QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state == STATE_LOGINED;
}
