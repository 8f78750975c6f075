#include "ui/browser/qx_main_browser.h"

#include "core/qx_core_server.h"
#include "ui/browser/mainwebview.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/qx_style.h"
#include "utils/deployment.h"

#include <QLoggingCategory>
#include <QMenuBar>

#include "ui_browser.h"

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcBrowser, "ostrel.ui.browser")

const char HOME_TAB_TITLE[] = "Tamsel文档";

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
    MenuHelper::setupHelpMenu(menuBar());

    QxCore::getCoreServerInstance()->getUserMgr()->getSession(&m_session);
    QxMultiWindowsManager::instance()->setMultiWindow(this);

    connect(this, &QxMainBrowser::sendInitViewsLater, this, &QxMainBrowser::receInitViewsLater, Qt::QueuedConnection);
    emit sendInitViewsLater();
}

QxMainBrowser::~QxMainBrowser()
{
    QxMultiWindowsManager::instance()->removeMultiWindow(this);
}

void QxMainBrowser::receInitViewsLater()
{
    if (m_viewsInitialised)
        return;
    auto* page = new MainWebView(true, QString::fromStdString(m_session.getZorvSid()), m_ui->centralwidget);
    page->setTitle(QString::fromUtf8(HOME_TAB_TITLE));
    page->setTabType(QX_TAB_WINDOW_HOME);
    addHomeTab(page);

    qRegisterMetaType<QxTabWindowType>("QxTabWindowType");
    connect(page, &MainWebView::sendTitleChanged, this, &QxMainBrowser::receTabTitleChanged, Qt::QueuedConnection);
    connect(page, &MainWebView::sendAddTab, this, &QxMainBrowser::receAddTab, Qt::QueuedConnection);
    connect(page, &MainWebView::sendKwelLogin, this, &QxMainBrowser::receKwelLogin, Qt::QueuedConnection);
    // The home page never closes its own tab: its sendRemoveThisTab stays unconnected.

    page->setUrl(QString::fromStdString(Deployment::driveHome()));
    showTab(page);
    m_viewsInitialised = true;
}

void QxMainBrowser::addTab(IQxTabWindow*)
{
    // Tabs that pages ask for come with the tab rules: the room check, the toast and closing.
}

void QxMainBrowser::addHomeTab(IQxTabWindow* tab)
{
    m_ui->tabContent->addTab(tab);
    m_ui->tabNavigation->addHomeNavigation(tab);
}

void QxMainBrowser::removeTab(IQxTabWindow*)
{
    // Only the home tab exists yet, and it never closes.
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
        const int width = std::min(static_cast<int>(area.width() * 0.85f), QxStyle::dpiScaled(1200));
        const int height = std::min(static_cast<int>(area.height() * 0.85f), QxStyle::dpiScaled(930));
        setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    }
    QMainWindow::show();
}

void QxMainBrowser::show()
{
    QMainWindow::show();
}

void QxMainBrowser::deleteLater()
{
    QMainWindow::deleteLater();
}

void QxMainBrowser::clearTab()
{
    // Comes with closing tabs.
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
    qCDebug(lcBrowser) << "showExpireTipDialog: the expiry dialog is not built yet";
}

void QxMainBrowser::receHeadImageClick()
{
    // The user menu comes with sign-out.
}

void QxMainBrowser::receAddTab(const QString&, const QString&, const QString&, const QxTabWindowType&)
{
    // Tabs that pages ask for come with the tab rules: the match on open tabs, the room check and the toast.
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
