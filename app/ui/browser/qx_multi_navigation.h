#ifndef APP_UI_BROWSER_QX_MULTI_NAVIGATION_H
#define APP_UI_BROWSER_QX_MULTI_NAVIGATION_H

#include "core/user/qx_user_mgr.h"
#include "ui/browser/qx_tab_window.h"
#include "ui/widgets/qx_navigations_bar.h"

#include <QVector>

class QHBoxLayout;
class QxMaskLabel;
class QxNavigationItem;

// The tab strip across the top of the browser window, 44 high: from left to right the user's avatar in a
// column of its own, the home tab's button, the other tabs' buttons, and an empty stretch above the bottom
// rule. It listens to the user manager's user-information notices for the avatar.
//
// GUI thread only. Buttons are children of the strip; their pages are not owned.
class QxMultiNavigation : public QxNavigationsBar, public IQxCoreUserInfoListener {
    Q_OBJECT
public:
    explicit QxMultiNavigation(QWidget* parent);
    ~QxMultiNavigation() override;

    // The home tab's button: first, HOME_TAB_NAVI_WIDTH wide, without a close control.
    void addHomeNavigation(IQxTabWindow* tab);
    // Selects the tab's button; nothing for a tab without one.
    void showTabNavigation(IQxTabWindow* tab);
    // Selects the button at `index` when `check` is set (else leaves every button unselected) and lays out
    // the separators; nothing for an index outside the buttons.
    void showTabNavigation(int index, bool check);
    // Refreshes the tab's button from the page: its icon (or the loading animation) and its title.
    void titleChange(IQxTabWindow* tab);
    // The home button included.
    int getTabNavigationCount() const;
    // Null outside the buttons.
    IQxTabWindow* getTabWindow(int index) const;
    // The avatar, 28 × 28.
    QWidget* getHeadImage() const;

    void onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo) override;
    void onShowMax() override;
    void onShowNormal() override;

signals:
    void sendHeadImageClick();

private:
    void initView();
    void initImageView();
    int indexOf(IQxTabWindow* tab) const;

    QxMaskLabel* m_headImage;
    QHBoxLayout* m_mainLayout = nullptr;
    QVector<QxNavigationItem*> m_items;
};

#endif
