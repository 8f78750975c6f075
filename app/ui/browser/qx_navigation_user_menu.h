#ifndef APP_UI_BROWSER_QX_NAVIGATION_USER_MENU_H
#define APP_UI_BROWSER_QX_NAVIGATION_USER_MENU_H

#include "core/user/qx_user_mgr.h"

#include <QMenu>

class QPushButton;
class QxElidedLabel;

// The user menu under the avatar: the signed-in user's nickname, "个人中心" (the user centre, opened by the
// browser window on sendOpenUserCenter) and "退出帐号", which signs out at once (the server is told in the
// background) so that the login window replaces the browser window. Without cached user information it asks
// for a refresh and fills the name from the answer.
//
// GUI thread only. Built for one pop-up and destroyed after it; it listens to user-information notices while
// it lives.
class QxNavigationUserMenu : public QMenu, public IQxCoreUserInfoListener {
    Q_OBJECT
public:
    explicit QxNavigationUserMenu(QWidget* parent);
    ~QxNavigationUserMenu() override;

    // The nickname, cut to the label's width (the tool tip holds the whole of it); a user with neither phone
    // number nor e-mail address gets a wider margin under it.
    void setUserInfo(const QxUserInfo& userInfo);
    void onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo) override;

signals:
    void sendOpenUserCenter();

public slots:
    void receUserBtnClicked();
    void receLogoutBtnClicked();

protected:
    // Straight to QWidget, past QMenu's own handling: the entries are widgets, not menu items.
    bool event(QEvent* event) override;

private:
    QxElidedLabel* m_nameLabel;
    QPushButton* m_userCenterButton;
    QPushButton* m_logoutButton;
};

#endif
