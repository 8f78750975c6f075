/*
 * Builds the application's folder paths by joining PathUtil's names below the application folder.
 */
#include "core/path_mgr.h"

#include "core/path_util.h"

QString PathMgr::getAppFolderPath()
{
    return PathUtil::getMacPath(PathUtil::APP_ROOT_FOLDER_NAME);
}

QString PathMgr::getNubokitFolderPath()
{
    return getAppFolderPath() + PathUtil::FILE_PATH_SEPERATE + PathUtil::NUBOKIT_FOLDER_NAME;
}

QString PathMgr::getSessionsFolderPath()
{
    return getAppFolderPath() + PathUtil::FILE_PATH_SEPERATE + PathUtil::SESSIONS_FOLDER_NAME;
}

QString PathMgr::getPublicUrlCacheFolderPath()
{
    // With the data folder /home/u/.local/share this gives
    // /home/u/.local/share/Ostrel/url_cache/all_users.
    return getAppFolderPath() + PathUtil::FILE_PATH_SEPERATE + PathUtil::URL_CACHE_FOLDER_NAME +
        PathUtil::FILE_PATH_SEPERATE + PathUtil::ALL_USERS_FOLDER_NAME;
}
