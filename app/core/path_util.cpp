/*
 * Defines the folder names and passes the platform-dependent work on to Platform.
 */
#include "core/path_util.h"

#include "core/platform/platform.h"

// These strings are built during static initialisation, so static initialisers in other source
// files must not rely on them: the order between files is not fixed.
const QString PathUtil::FILE_PATH_SEPERATE = QStringLiteral("/");
const QString PathUtil::APP_ROOT_FOLDER_NAME = QStringLiteral("Ostrel");
const QString PathUtil::NUBOKIT_FOLDER_NAME = QStringLiteral("nubokit");
const QString PathUtil::SESSIONS_FOLDER_NAME = QStringLiteral("sessions");
const QString PathUtil::URL_CACHE_FOLDER_NAME = QStringLiteral("url_cache");
const QString PathUtil::ALL_USERS_FOLDER_NAME = QStringLiteral("all_users");

QString PathUtil::getMacPath(const QString& name)
{
    return Platform::userDataFolder() + FILE_PATH_SEPERATE + name;
}

bool PathUtil::makePrivateFolder(const QString& path)
{
    return Platform::makePrivateFolder(path);
}
