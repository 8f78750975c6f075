#ifndef APP_UI_WEBVIEW_QX_WEB_PROFILE_H
#define APP_UI_WEBVIEW_QX_WEB_PROFILE_H

#include <QString>

class QWebEngineProfile;

// "Nubo/" + application version + " (" + channel + ")", which every view's user agent ends with.
extern const QString GLOBAL_APPLICATION_NAME_FOR_USER_AGENT;

// The one web engine profile that every view uses, kept on disk in "<application folder>/webengine" (made
// 0700): cookies, storage and cache live there between runs. Its user agent is the engine's own followed by
// " " and GLOBAL_APPLICATION_NAME_FOR_USER_AGENT. Pages open windows only from a user's action (the views catch
// them), schemes the engine does not know are never handed to the desktop, and the engine loads no favicons
// of its own.
class QxWebProfile {
public:
    // Made on first use and owned by the application object, so it outlives every view. GUI thread, after
    // the QApplication exists.
    static QWebEngineProfile* instance();

    static QString storageFolderPath();
};

#endif
