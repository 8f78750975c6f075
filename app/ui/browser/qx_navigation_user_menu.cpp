/*
 * Fills a pop-up panel with the user's name and two buttons, and keeps the name current while the
 * menu lives. The constructor registers with the core user manager, builds the widgets, then reads
 * the cached user information or asks for a refresh; both ways lead to setUserInfo. A button click
 * starts its action, hides the menu, dismisses the pop-up and posts a click event. The destructor
 * takes the registration back.
 */
#include "ui/browser/qx_navigation_user_menu.h"

#include "core/qx_core_server.h"
#include "core/user/qx_user_manager.h"
#include "main/dzel_helper.h"
#include "ui/browser/navigation_menu_style.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/qx_elided_label.h"
#include "ui/widgets/qx_style.h"

#include <QPushButton>
#include <QLayout>

namespace {

QxCore::QxUserMgr* userMgr()
{
    return QxCore::getCoreServerInstance()->getUserMgr();
}

// The name's style with the margin under it.
QString nameStyle(int bottomMargin)
{
    // The margins follow the style sheet order top, right, bottom, left: at a scale of 1,
    // nameStyle(4) gives 20px 0px 4px 14px.
    return QStringLiteral("color:#3C414B;font-size:%1px;margin:%2px %3px %4px %5px;")
        .arg(QxStyle::dpiScaled(14))
        .arg(QxStyle::dpiScaled(20))
        .arg(QxStyle::dpiScaled(0))
        .arg(QxStyle::dpiScaled(bottomMargin))
        .arg(QxStyle::dpiScaled(14));
}

QString entryStyle(int top, int right, int bottom, int left)
{
    return QStringLiteral("margin:%1px %2px %3px %4px;padding-left:%5px;text-align:left;background:transparent;"
                          "border:none;color:#626B84;font-size:%6px;")
        .arg(QxStyle::dpiScaled(top))
        .arg(QxStyle::dpiScaled(right))
        .arg(QxStyle::dpiScaled(bottom))
        .arg(QxStyle::dpiScaled(left))
        .arg(QxStyle::dpiScaled(14))
        .arg(QxStyle::dpiScaled(12));
}

} // namespace

QxNavigationUserMenu::QxNavigationUserMenu(QWidget* parent)
    : QMenu(parent), m_nameLabel(nullptr), m_userCenterButton(nullptr), m_logoutButton(nullptr)
{
    userMgr()->listenUserInfos(this);

    setWindowFlags(windowFlags() | Qt::Popup);
    setMinimumWidth(QxStyle::dpiScaled(200));
    QWidget* panel = NavigationMenuStyle::setUp(this);
    QLayout* layout = panel->layout();

    m_nameLabel = new QxElidedLabel(panel);
    m_nameLabel->setMinimumWidth(QxStyle::dpiScaled(200));
    m_nameLabel->setStyleSheet(nameStyle(4));
    layout->addWidget(m_nameLabel);

    auto* separator = new QWidget(panel);
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setFixedHeight(QxStyle::dpiScaled(1));
    separator->setStyleSheet(QStringLiteral("background:#F3F6F9;margin:0px %1px 0px %1px;").arg(QxStyle::dpiScaled(4)));
    layout->addWidget(separator);

    m_userCenterButton = new QPushButton(QString::fromUtf8("个人中心"), panel);
    m_userCenterButton->setFlat(true);
    m_userCenterButton->setFixedHeight(QxStyle::dpiScaled(30));
    m_userCenterButton->setStyleSheet(entryStyle(0, 4, 0, 4));
    layout->addWidget(m_userCenterButton);

    m_logoutButton = new QPushButton(QString::fromUtf8("退出帐号"), panel);
    m_logoutButton->setObjectName(QStringLiteral("logoutLabel"));
    m_logoutButton->setFlat(true);
    // The taller box makes up for the margins: 42 less 4 above and 8 below leaves 30, the height
    // of the entry before it.
    m_logoutButton->setFixedHeight(QxStyle::dpiScaled(42));
    m_logoutButton->setStyleSheet(entryStyle(4, 4, 8, 4));
    layout->addWidget(m_logoutButton);

    connect(m_userCenterButton, &QPushButton::clicked, this, &QxNavigationUserMenu::receUserBtnClicked);
    connect(m_logoutButton, &QPushButton::clicked, this, &QxNavigationUserMenu::receLogoutBtnClicked);

    QxUserInfo userInfo;
    // The menu registered at the top of the constructor, so the answer to this refresh finds it
    // listening.
    if (userMgr()->getUserInfo(&userInfo))
        setUserInfo(userInfo);
    else
        userMgr()->refreshUserInfo();
}

QxNavigationUserMenu::~QxNavigationUserMenu()
{
    // The manager was given this object's address; a notice sent after destruction would call into
    // a dead menu.
    userMgr()->unlistenUserInfos(this);
}

void QxNavigationUserMenu::setUserInfo(const QxUserInfo& userInfo)
{
    m_nameLabel->setFullText(userInfo.nickname);
    // In the other case the style already set stays, at first the constructor's margin of 4.
    if (userInfo.phoneNumber.isEmpty() && userInfo.email.isEmpty())
        m_nameLabel->setStyleSheet(nameStyle(20));
}

void QxNavigationUserMenu::onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo)
{
    QxUserInfo userInfo;
    // The notice only says that something new is there: the name is read from the user manager
    // again, and a failed refresh leaves the label as it was.
    if (userRefreshInfo.success && userMgr()->getUserInfo(&userInfo))
        setUserInfo(userInfo);
}

void QxNavigationUserMenu::receUserBtnClicked()
{
    emit sendOpenUserCenter();
    hide();
    MenuHelper::dismissPopup(this);
    DzelHelper::instance()->postPersonalPanelClickEvent(QStringLiteral("account"));
}

void QxNavigationUserMenu::receLogoutBtnClicked()
{
    // Returns at once: the login window comes with the sign-out notice, the server hears of it in the
    // background.
    QxUserManager::instance()->logout();
    hide();
    MenuHelper::dismissPopup(this);
    DzelHelper::instance()->postPersonalPanelClickEvent(QStringLiteral("signout"));
}

bool QxNavigationUserMenu::event(QEvent* event)
{
    // QWidget::event still dispatches to the virtual handlers, such as mousePressEvent and
    // keyPressEvent, so QMenu's versions of those keep running. What is skipped is the work QMenu
    // does in event() itself.
    return QWidget::event(event);
}
