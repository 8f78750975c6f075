#ifndef APP_UI_LOGIN_ITAB_WIDGET_CHILD_H
#define APP_UI_LOGIN_ITAB_WIDGET_CHILD_H

#include <QString>

// How the login window drives a login tab. GUI thread.
class ITabWidgetChild {
public:
    virtual ~ITabWidgetChild() = default;
    // Shows or hides the tab's waiting state (while a page loads or a login runs).
    virtual void showWaiting(bool show) = 0;
    // Loads a page in the tab (for example the second-verification page).
    virtual void loadUrl(const QString& url) = 0;
};

#endif
