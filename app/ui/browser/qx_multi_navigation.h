#ifndef APP_UI_BROWSER_QX_MULTI_NAVIGATION_H
#define APP_UI_BROWSER_QX_MULTI_NAVIGATION_H

#include "core/cache/qx_qnet_cache.h"
#include "core/user/qx_user_mgr.h"
#include "ui/browser/qx_tab_window.h"
#include "ui/widgets/qx_navigations_bar.h"

#include <QVector>

class QHBoxLayout;
class QxMaskLabel;
class QxNavationMoveItem;
class QxNavigationItem;

// The tab strip across the top of the browser window, 44 high: from left to right the user's avatar in a
// column of its own, the home tab's button, the other tabs' buttons, and an empty stretch above the bottom
// rule. It listens to the user manager's user-information notices for the avatar, whose picture the picture
// cache fetches and decodes off the GUI thread; the default photo stays until one arrives.
//
// The buttons after the home button can be dragged to another place in the strip; only the strip's order
// changes, never the page stack's. Key presses that reach the strip are mapped to the tab keys
// (QxTabShortCut) and still go on to their target.
//
// GUI thread only. Buttons are children of the strip; their pages are not owned. A removed button is deleted
// by the event loop, since it may be removed from its own close button's click.
class QxMultiNavigation : public QxNavigationsBar, public IQxCoreUserInfoListener {
    Q_OBJECT
public:
    explicit QxMultiNavigation(QWidget* parent);
    ~QxMultiNavigation() override;

    // A closable button after the last one, between MIN_TAB_NAVI_WIDTH and MAX_TAB_NAVI_WIDTH wide.
    void addTabNavigation(IQxTabWindow* tab);
    // The home tab's button: first, HOME_TAB_NAVI_WIDTH wide, without a close control.
    void addHomeNavigation(IQxTabWindow* tab);
    // Whether one more button fits at its narrowest width, counting the buttons there are now.
    bool canAddTab();
    // Selects the tab's button; nothing for a tab without one.
    void showTabNavigation(IQxTabWindow* tab);
    // Selects the button at `index` when `check` is set (else leaves every button unselected) and lays out
    // the separators; nothing for an index outside the buttons.
    void showTabNavigation(int index, bool check);
    // The index the tab's button had, or -1 when it had none.
    int removeTabNavigation(IQxTabWindow* tab);
    // Nothing for an index outside the buttons.
    void removeTabNavigation(int index);
    void clearTab();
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

    // The first button whose rectangle, one pixel past its right and bottom edges included, holds `pos`
    // (strip coordinates); null when none.
    QxNavigationItem* navigationitemAt(const QPoint& pos);
    // Moves the ghost with the mouse, held between the home button and the strip's right edge, and swaps the
    // dragged button with the one whose half the ghost's leading edge entered.
    void movingItem(const QPoint& pos);
    void checkLeftMovingItem();
    void checkRightMovingItem();

signals:
    void sendHeadImageClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initView();
    void initImageView();
    void initUrlCache();
    int indexOf(IQxTabWindow* tab) const;
    void takeButton(QxNavigationItem* item);
    void endDrag();

    QxMaskLabel* m_headImage;
    QHBoxLayout* m_mainLayout = nullptr;
    QVector<QxNavigationItem*> m_items;
    QxNavationMoveItem* m_moveItem = nullptr;
    QxCore::QxQNetCacheExt m_avatarCache;
    // Keeps the avatar's file in the picture cache while it shows.
    std::shared_ptr<const PictureHold> m_avatarHold;
};

#endif
