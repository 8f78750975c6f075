/*
 * Joins a strip of tab buttons and a stack of pages into one window and keeps the two in step: a
 * tab enters or leaves both in the same call, with the tab pointer as the shared key. Construction
 * builds the frame and copies the session; the home tab follows from a queued signal. Requests
 * from pages arrive queued as well, so a tab may already be closed when its request is handled. A
 * requested address is first looked up among the open tabs, and only an unknown one costs a new
 * page.
 */
#include "ui/browser/qx_main_browser.h"

#include "core/qx_core_server.h"
#include "core/user/qx_user_manager.h"
#include "main/dzel_helper.h"
#include "ui/browser/mainwebview.h"
#include "ui/browser/qx_expire_tip_dialog.h"
#include "ui/browser/qx_head_tip.h"
#include "ui/browser/qx_navigation_user_menu.h"
#include "ui/browser/qx_tab_short_cut.h"
#include "ui/browser/shortcut_helper.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/modal_dialogs.h"
#include "ui/widgets/qx_style.h"
#include "utils/deployment.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

#include "ui_browser.h"

#include <algorithm>

namespace {

const char HOME_TAB_TITLE[] = "Tamsel文档";
const char NO_ROOM_TIP[] = "已打开较多文档，请关闭部分文档后重试";
const char USER_CENTER_PATH[] = "/usercenter?hide=logout";

// Drops at most one slash: "/docs/" becomes "/docs", but "/docs//" becomes "/docs/". An empty text
// comes back unchanged.
QString withoutTrailingSlash(QString url)
{
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

QxMainBrowser::QxMainBrowser(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui_Browser>())
{
    m_ui->setupUi(this);
    m_ui->tabNavigation->setFixedHeight(QxStyle::dpiScaled(44));
    setMinimumSize(QxStyle::dpiScaledSize(400, 300));
    connect(m_ui->tabNavigation, &QxMultiNavigation::sendHeadImageClick, this, &QxMainBrowser::receHeadImageClick);

    QMenu* debugMenu = menuBar()->addMenu(QString::fromUtf8("菜单"));
    connect(debugMenu->addAction(QString::fromUtf8("弹出区域以便调试")), &QAction::triggered, this,
            &QxMainBrowser::receShowInspector);
    m_editMenu = new QMenu(QString::fromUtf8("编辑"), this);
    menuBar()->addMenu(m_editMenu);
    ShortcutHelper::setupEditShortcut(m_editMenu);
    MenuHelper::setupHelpMenu(menuBar());
    addShortcuts();

    QxCore::getCoreServerInstance()->getUserMgr()->getSession(&m_session);
    QxMultiWindowsManager::instance()->setMultiWindow(this);

    // Both signals are queued: the first so that the pages are made after the constructor has
    // returned, the second so that a tab is not removed from inside the key event that asked for
    // it.
    connect(this, &QxMainBrowser::sendInitViewsLater, this, &QxMainBrowser::receInitViewsLater, Qt::QueuedConnection);
    connect(this, &QxMainBrowser::sendRemoveCurrentOtherTab, this, &QxMainBrowser::receRemoveCurrentOtherTab,
            Qt::QueuedConnection);
    emit sendInitViewsLater();
}

QxMainBrowser::~QxMainBrowser()
{
    QxMultiWindowsManager::instance()->removeMultiWindow(this);
}

void QxMainBrowser::addShortcuts()
{
    // A focused page takes every key press for itself, so the strip's key filter would never hear these
    // while the user works in a page; window shortcuts come first.
    for (const QxTabShortCut::Key& key : QxTabShortCut::keys()) {
        // Copied out of the loop variable because the lambda outlives the loop. Key and modifiers
        // are or-ed into one code, the form in which QKeySequence takes a combination such as
        // Ctrl+W.
        const QxTabShortCutType type = key.type;
        connect(new QShortcut(QKeySequence(key.key | static_cast<int>(key.modifiers)), this), &QShortcut::activated,
                this, [type] { QxTabShortCut::doTabShortCut(type); });
    }
}

// Title and type are set before the tab is added, since the strip reads the title while it makes
// the button. The signals are connected before setUrl(), so that nothing the load reports is lost.
void QxMainBrowser::receInitViewsLater()
{
    if (m_viewsInitialised)
        return;
    auto* page = new MainWebView(true, QString::fromStdString(m_session.getZorvSid()), m_ui->centralwidget);
    page->setTitle(QString::fromUtf8(HOME_TAB_TITLE));
    page->setTabType(QX_TAB_WINDOW_HOME);
    addHomeTab(page);

    // A queued connection copies its arguments into an event, for which Qt has to know the type;
    // sendAddTab carries this one.
    qRegisterMetaType<QxTabWindowType>("QxTabWindowType");
    connect(page, &MainWebView::sendTitleChanged, this, &QxMainBrowser::receTabTitleChanged, Qt::QueuedConnection);
    connect(page, &MainWebView::sendAddTab, this, &QxMainBrowser::receAddTab, Qt::QueuedConnection);
    connect(page, &MainWebView::sendKwelLogin, this, &QxMainBrowser::receKwelLogin, Qt::QueuedConnection);
    // The home page never closes its own tab: its sendRemoveThisTab stays unconnected.

    page->setUrl(QString::fromStdString(Deployment::driveHome()));
    showTab(page);
    m_viewsInitialised = true;
}

// Asks for room before touching either container, so a refused tab is in neither. The refusal is
// not returned: a caller finds out by looking for the tab in getAllTabs(), and still owns it then.
void QxMainBrowser::addTab(IQxTabWindow* tab)
{
    if (m_ui->tabNavigation->canAddTab()) {
        m_ui->tabContent->addTab(tab);
        m_ui->tabNavigation->addTabNavigation(tab);
        return;
    }
    if (!m_headTip)
        m_headTip = new QxHeadTip(this);
    const QString tip = QString::fromUtf8(NO_ROOM_TIP);
    m_headTip->show(tip);
    DzelHelper::instance()->postToastShow(tip);
}

void QxMainBrowser::addHomeTab(IQxTabWindow* tab)
{
    m_ui->tabContent->addTab(tab);
    m_ui->tabNavigation->addHomeNavigation(tab);
}

void QxMainBrowser::removeTab(IQxTabWindow* tab)
{
    // Has to be read before the tab leaves the stack, because afterwards the stack can no longer
    // tell whether it was the one on show.
    const bool wasShown = tab && m_ui->tabContent->currentTab() == tab;
    m_ui->tabContent->removeTab(tab);
    const int index = m_ui->tabNavigation->removeTabNavigation(tab);
    if (auto* widget = dynamic_cast<QWidget*>(tab)) {
        // Whatever its page still asks of the window (its loop of ours may hold it for a while yet) is asked of a
        // tab the user has closed.
        widget->disconnect(this);
        ModalDialogs::deleteLaterWhenReturned(widget);
    }
    // The index is the place the button had. Closing the button at 3 shows the one at 2; closing
    // the one at 0 shows the button that has moved up to 0. An index of -1 means that the strip
    // did not know the tab, and the view stays as it is.
    if (wasShown && index >= 0)
        showTab(m_ui->tabNavigation->getTabWindow(index == 0 ? 0 : index - 1));
    activateWindow();
}

// removeTab() disconnects the page, but Qt still delivers a queued call that was posted before
// that. The lookup compares addresses and does not read the object, which may already be deleted.
void QxMainBrowser::receRemoveTab(MainWebView* webView)
{
    // The request was queued: the user may have closed the tab since.
    if (getAllTabs().contains(webView))
        removeTab(webView);
}

void QxMainBrowser::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must be exactly Ctrl; Ctrl+Shift+W, for one, goes on to QMainWindow.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_W) {
        event->ignore();
        emit sendRemoveCurrentOtherTab();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void QxMainBrowser::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

void QxMainBrowser::receRemoveCurrentOtherTab()
{
    // Looks up the tab on show when the queued call runs, which need not be the one that was on
    // show at the key press.
    IQxTabWindow* current = m_ui->tabContent->currentTab();
    if (current && current->tabType() != QX_TAB_WINDOW_HOME)
        removeTab(current);
}

void QxMainBrowser::showTab(IQxTabWindow* tab)
{
    m_ui->tabContent->showTab(tab);
    m_ui->tabNavigation->showTabNavigation(tab);
}

void QxMainBrowser::titleChange(IQxTabWindow* tab)
{
    m_ui->tabNavigation->titleChange(tab);
}

void QxMainBrowser::receTabTitleChanged(IQxTabWindow* window)
{
    m_ui->tabNavigation->titleChange(window);
}

void QxMainBrowser::setTitle(const QString&)
{}

void QxMainBrowser::show(QRect area)
{
    if (m_firstShow) {
        m_firstShow = false;
        // At scale 1 an area of 1920 × 1080 gives min(1632, 1200) = 1200 by min(918, 930) = 918,
        // placed 360 from its left and 81 from its top. Later calls leave the geometry as the user
        // has set it.
        const int width = std::min(static_cast<int>(area.width() * 0.85f), QxStyle::dpiScaled(1200));
        const int height = std::min(static_cast<int>(area.height() * 0.85f), QxStyle::dpiScaled(930));
        setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    }
    QMainWindow::show();
}

void QxMainBrowser::show()
{
    // Until the first show(QRect) the window has its built-in size, which a small screen cannot hold: its tabs
    // would run off the screen's edge.
    if (m_firstShow) {
        const QScreen* screen = this->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        if (!available.isEmpty() && (width() > available.width() || height() > available.height())) {
            show(available);
            return;
        }
    }
    // A window that fits arrives here with m_firstShow still set, so a later show(QRect) can still
    // place it.
    QMainWindow::show();
}

void QxMainBrowser::deleteLater()
{
    QMainWindow::deleteLater();
}

void QxMainBrowser::clearTab()
{
    m_ui->tabContent->clearTab();
    m_ui->tabNavigation->clearTab();
}

void QxMainBrowser::hide()
{
    QMainWindow::hide();
}

QVector<IQxTabWindow*> QxMainBrowser::getAllTabs()
{
    return m_ui->tabContent->getAllTabs();
}

IQxTabWindow* QxMainBrowser::getCurrentShowTab()
{
    return m_ui->tabContent->currentTab();
}

void QxMainBrowser::showExpireTipDialog()
{
    if (m_expireTipDialog && m_expireTipDialog->isVisible())
        return;
    // A child of this window: window-modal dialogs block only their parent's window.
    if (!m_expireTipDialog)
        m_expireTipDialog = new QxExpireTipDialog(this);
    // The dialog is a window of its own, so move() takes screen coordinates and this window's
    // position has to be added. It is placed again at each opening because this window may have
    // moved.
    m_expireTipDialog->move(
        pos() + QPoint((width() - m_expireTipDialog->width()) / 2, (height() - m_expireTipDialog->height()) / 2));
    // open(), not exec(): a sign-out while the dialog shows deletes this window, which must not happen under
    // a nested event loop of its own.
    m_expireTipDialog->open();
}

void QxMainBrowser::receHeadImageClick()
{
    if (!QxUserManager::instance()->isLogined())
        return;
    // Lives on the stack and therefore has no parent: a parent deleted while the menu shows would
    // delete it a second time.
    QxNavigationUserMenu menu(nullptr);
    connect(&menu, &QxNavigationUserMenu::sendOpenUserCenter, this, &QxMainBrowser::receOpenUserCenter);
    QWidget* avatar = m_ui->tabNavigation->getHeadImage();
    // Two pixels right of and below the content area's top left corner, converted to the avatar's
    // coordinates. mapFrom() requires the central widget to be an ancestor of the avatar.
    const QPoint point = avatar->mapFrom(m_ui->centralwidget, m_ui->tabContent->pos() + QPoint(2, 2));
    // A sign-out while the menu shows (a refresh that finds the session gone) deletes this window from the
    // menu's event loop; the menu then closes with it.
    MenuHelper::showPopup(avatar, point, &menu);
    // Uses no member, because this window may be gone once the menu has closed.
    DzelHelper::instance()->postTabBarClickEvent(QStringLiteral("avatar"));
}

void QxMainBrowser::receOpenUserCenter()
{
    receAddTab(QString::fromStdString(Deployment::accountWeb()) + QString::fromUtf8(USER_CENTER_PATH), QString(),
               QString(), QX_TAB_WINDOW_OTHER);
}

// The lookup compares the addresses that the tabs were opened with, so a tab whose page has since
// navigated elsewhere still counts as open under its first address.
void QxMainBrowser::receAddTab(const QString& url, const QString&, const QString&, const QxTabWindowType& type)
{
    const QString wanted = withoutTrailingSlash(url);
    const QVector<IQxTabWindow*> tabs = getAllTabs();
    const auto open = std::find_if(tabs.begin(), tabs.end(),
                                   [&](IQxTabWindow* tab) { return withoutTrailingSlash(tab->url()) == wanted; });
    if (open != tabs.end()) {
        showTab(*open);
        activateWindow();
        return;
    }

    auto* page = new MainWebView(false, QString::fromStdString(m_session.getZorvSid()), m_ui->centralwidget);
    page->setTabType(type);
    addTab(page);
    // A plain delete is enough here: neither container took the page, and none of its signals is
    // connected to this window yet.
    if (!getAllTabs().contains(page)) {
        // No room: the toast has told the user.
        delete page;
        activateWindow();
        return;
    }
    connect(page, &MainWebView::sendTitleChanged, this, &QxMainBrowser::receTabTitleChanged, Qt::QueuedConnection);
    connect(page, &MainWebView::sendKwelLogin, this, &QxMainBrowser::receKwelLogin, Qt::QueuedConnection);
    connect(page, &MainWebView::sendRemoveThisTab, this, &QxMainBrowser::receRemoveTab, Qt::QueuedConnection);
    connect(page, &MainWebView::sendAddTab, this, &QxMainBrowser::receAddTab, Qt::QueuedConnection);
    // Loads the address without its trailing slash, the same form that the lookup compares.
    page->setUrl(wanted);
    showTab(page);
    activateWindow();
}

void QxMainBrowser::receShowInspector()
{
    if (auto* page = dynamic_cast<MainWebView*>(m_ui->tabContent->currentTab()))
        page->showThisWebViewInspector();
}

void QxMainBrowser::receKwelLogin()
{
    showExpireTipDialog();
}
