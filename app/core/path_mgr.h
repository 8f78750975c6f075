#ifndef APP_CORE_PATH_MGR_H
#define APP_CORE_PATH_MGR_H

#include <QString>

// The folders inside the application folder. Each call composes its path afresh; none ends with "/" and
// nothing is created. Any thread.
class PathMgr {
public:
    // <data folder>/Ostrel: the application folder, parent of every folder below (and of the web engine's
    // profile).
    static QString getAppFolderPath();
    // The SDK's task logs and HTTP-DNS cache.
    static QString getNubokitFolderPath();
    // preference.json with the preferences and the stored session.
    static QString getSessionsFolderPath();
    // The default folder of the URL and image cache: url_cache/all_users.
    static QString getPublicUrlCacheFolderPath();
};

#endif
