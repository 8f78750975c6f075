#ifndef APP_CORE_PATH_UTIL_H
#define APP_CORE_PATH_UTIL_H

#include <QString>

// Paths in the user's data folder, where the application keeps its own files. Composing a path creates
// nothing; the code that writes into a folder makes it, with makePrivateFolder. Any thread.
class PathUtil {
public:
    static const QString FILE_PATH_SEPERATE;
    static const QString APP_ROOT_FOLDER_NAME;
    static const QString NUBOKIT_FOLDER_NAME;
    static const QString SESSIONS_FOLDER_NAME;
    static const QString URL_CACHE_FOLDER_NAME;
    static const QString ALL_USERS_FOLDER_NAME;

    // The user's data folder (XDG, asked afresh on every call) + "/" + name.
    static QString getMacPath(const QString& name);

    // Creates the folder and every missing parent, readable by the user alone (0700). True when it is a
    // folder afterwards.
    static bool makePrivateFolder(const QString& path);
};

#endif
