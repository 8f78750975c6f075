#ifndef APP_UI_BROWSER_QX_MULTI_WINDOWS_H
#define APP_UI_BROWSER_QX_MULTI_WINDOWS_H

#include "core/thread/qx_core_mutex.h"
#include "ui/browser/qx_tab_window.h"

#include <QRect>
#include <QString>
#include <QVector>

// The browser window's tab operations, through which tab pages, tab buttons, menus and shortcuts reach the
// window (via QxMultiWindowsManager), so that none of them holds a pointer to it. QxMainBrowser is the one
// implementation. GUI thread only. Nobody deletes a window through this interface.
class IQxMultiWindows {
public:
    virtual void show() = 0;
    virtual void show(QRect area) = 0;
    virtual void addTab(IQxTabWindow* tab) = 0;
    virtual void addHomeTab(IQxTabWindow* tab) = 0;
    virtual void showTab(IQxTabWindow* tab) = 0;
    virtual void removeTab(IQxTabWindow* tab) = 0;
    virtual void titleChange(IQxTabWindow* tab) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void deleteLater() = 0;
    virtual void clearTab() = 0;
    virtual void hide() = 0;
    virtual QVector<IQxTabWindow*> getAllTabs() = 0;
    virtual IQxTabWindow* getCurrentShowTab() = 0;

protected:
    ~IQxMultiWindows() = default;
};

// The process's way to the one browser window. The window registers itself when it is built and withdraws
// when it is destroyed; without a window every operation does nothing and the queries answer empty.
//
// GUI thread only. The lock (recursive) is taken by removeTab and getCurrentShowTab alone.
class QxMultiWindowsManager {
public:
    static QxMultiWindowsManager* instance();
    ~QxMultiWindowsManager();

    // Not owned; null is allowed.
    void setMultiWindow(IQxMultiWindows* window);
    // Forgets `window` when it is the one registered; a newer window stays.
    void removeMultiWindow(IQxMultiWindows* window);

    // The window's removeTab, also with a null tab (which destroys nothing).
    void removeTab(IQxTabWindow* tab);
    void titleChange(IQxTabWindow* tab);
    // Nothing for a null tab.
    void showTab(IQxTabWindow* tab);
    // The page's own reload; the window takes no part. Nothing for a null tab, a tab the window no longer
    // holds, or without a window.
    void reloadTab(IQxTabWindow* tab);
    QVector<IQxTabWindow*> getAllTabs();
    IQxTabWindow* getCurrentShowTab();

private:
    QxMultiWindowsManager();

    IQxMultiWindows* m_window = nullptr;
    QxCoreMutex m_mutex;
};

#endif
