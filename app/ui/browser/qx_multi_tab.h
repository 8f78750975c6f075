#ifndef APP_UI_BROWSER_QX_MULTI_TAB_H
#define APP_UI_BROWSER_QX_MULTI_TAB_H

#include "ui/browser/qx_tab_window.h"

#include <QStackedWidget>
#include <QVector>

// The browser window's page stack: it holds the tab pages, shows one at a time, and keeps them in the order in
// which they were added, whatever the strip shows. A page in the stack is its child. GUI thread only.
class QxMultiTab : public QStackedWidget {
    Q_OBJECT
public:
    explicit QxMultiTab(QWidget* parent);

    // `tab` must be a QWidget; it becomes a child of the stack.
    void addTab(IQxTabWindow* tab);
    // Takes the page out of the stack without destroying it: hidden, it stays a child of the stack until its
    // owner deletes it (a page that waits in a dialog goes only once that has returned, and the window with it).
    void removeTab(IQxTabWindow* tab);
    // Nothing for null.
    void showTab(IQxTabWindow* tab);
    // Destroys every page.
    void clearTab();
    IQxTabWindow* currentTab() const;
    QVector<IQxTabWindow*> getAllTabs() const;

private:
    QVector<IQxTabWindow*> m_tabs;
};

#endif
