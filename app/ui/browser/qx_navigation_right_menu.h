#ifndef APP_UI_BROWSER_QX_NAVIGATION_RIGHT_MENU_H
#define APP_UI_BROWSER_QX_NAVIGATION_RIGHT_MENU_H

#include "ui/browser/qx_tab_window.h"

#include <QMenu>
#include <QPointer>

class QPushButton;

// The tab menu of a tab button's right-click: "重新加载" reloads that button's tab. The menu closes by itself
// when its tab goes, and then reloads nothing.
//
// GUI thread only. Built for one pop-up and destroyed after it; the tab is not owned.
class QxNavigationRightMenu : public QMenu {
    Q_OBJECT
public:
    QxNavigationRightMenu(QWidget* parent, IQxTabWindow* tab);

public slots:
    void receReLoadTabWindow();

private:
    QPushButton* m_reloadButton;
    IQxTabWindow* const m_tab;
    // The tab's page as an object, null once it has gone.
    QPointer<QObject> m_tabPage;
};

#endif
