#include "ui/login/login_window.h"

#include "main/dzel_helper.h"
#include "ui/login/dingding_web_login_widget.h"
#include "ui/login/login_messages.h"
#include "ui/login/qq_web_login_widget.h"
#include "ui/login/web_login_tab_widget.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/modal_dialogs.h"
#include "ui/widgets/qx_style.h"
#include "utils/deployment.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include "ui_login_window.h"

namespace {

QString accountWeb()
{
    return QString::fromStdString(Deployment::accountWeb());
}

QString wechatLoginUrl()
{
    return accountWeb() + "/v1/qrcodelogin?accessid=" + QString::fromStdString(Deployment::qrAccessId()) +
        "&qrcodetype=miniprogram";
}

QString zorvLoginUrl()
{
    return accountWeb() + "/v1/accountlogin?hide=back";
}

template <typename Tab> WebLoginTabWidget* makeTab(const QString& type, QWidget* parent)
{
    return new Tab(type, parent);
}

// The tabs, in order: the login type, the title, the two icons, the tab's class and the page that the tab starts
// with; without a page, the tab fetches its own (reload).
struct LoginTabRow {
    const char* type;
    const char* title;
    const char* icon;
    const char* selectedIcon;
    WebLoginTabWidget* (*make)(const QString& type, QWidget* parent);
    QString (*url)();
};

const LoginTabRow LOGIN_TABS[] = {
    {"wechat", "微信", "login_type_wechat.png", "login_type_wechat_selected.png", makeTab<WebLoginTabWidget>,
     wechatLoginUrl},
    {"dingding", "钉钉", "login_type_ding.png", "login_type_ding_selected.png", makeTab<dingdingWebLoginWidget>,
     nullptr},
    {"qq", "QQ", "login_type_qq.png", "login_type_qq_selected.png", makeTab<QQWebLoginWidget>, nullptr},
    {"phone(email)", "手机或邮箱", "login_type_phone.png", "login_type_phone_selected.png", makeTab<WebLoginTabWidget>,
     zorvLoginUrl},
};

} // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent),
      m_form(new QWidget(this)),
      m_ui(std::make_unique<Ui_LoginWindow>()),
      m_loginTask(std::make_unique<LoginTask>(this)),
      m_menuBar(new QMenuBar(this))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ui->setupUi(m_form);
    m_ui->tabWidget->hide();
    setWindowTitle(m_form->windowTitle());

    // A menu bar without a parent would be a window of its own here: the bar sits above the form, which keeps
    // its size, and the window is exactly as large as the two.
    m_form->setFixedSize(m_form->size());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_form);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    connect(this, &LoginWindow::sendInitViewsLater, this, &LoginWindow::receInitViewsLater, Qt::QueuedConnection);
    emit sendInitViewsLater();

    MenuHelper::setupHelpMenu(m_menuBar);
}

LoginWindow::~LoginWindow()
{
    m_loginTask.reset();
    m_messageBox.reset();
    // Deleting the tabs changes the current tab, which must not reach this half-destroyed window.
    disconnect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &LoginWindow::receCurrentTabChanged);
}

void LoginWindow::receInitViewsLater()
{
    if (m_viewsReady)
        return;
    QTabWidget* tabWidget = m_ui->tabWidget;
    std::vector<WebLoginTabWidget*> tabs;
    for (const LoginTabRow& row : LOGIN_TABS) {
        WebLoginTabWidget* tab = row.make(row.type, tabWidget);
        tabWidget->addTab(tab, QString::fromUtf8(row.title));
        tabs.push_back(tab);
        m_tabs.push_back(tab);
    }
    for (int index = 0; index < int(tabs.size()); ++index)
        addIcon(index, ICON_PREFIX + LOGIN_TABS[index].icon, ICON_PREFIX + LOGIN_TABS[index].selectedIcon);

    m_previousIndex = tabWidget->currentIndex();
    for (int index = 0; index < tabWidget->count(); ++index)
        tabWidget->setTabIcon(index, getIcon(index, index == m_previousIndex));
    connect(tabWidget, &QTabWidget::currentChanged, this, &LoginWindow::receCurrentTabChanged);
    tabWidget->setCurrentIndex(0);
    tabWidget->show();

    connect(m_loginTask.get(), &LoginTask::sendLoginMsg, this, &LoginWindow::receShowMessageBox, Qt::QueuedConnection);
    for (WebLoginTabWidget* tab : tabs) {
        connect(tab, &WebLoginTabWidget::sendRequestLoginBySsid, this, &LoginWindow::receRequestLoginBySsid,
                Qt::QueuedConnection);
        connect(tab, &WebLoginTabWidget::sendRequestLoginByRandCode, this, &LoginWindow::receRequestLoginByRandCode,
                Qt::QueuedConnection);
        // Before the dialog shows.
        connect(tab, &WebLoginTabWidget::sendPageDialogAsked, this, &LoginWindow::recePageDialogAsked);
    }

    // Every page starts loading now, not when its tab is first chosen.
    const QSize tabSize = tabWidget->currentWidget()->size();
    for (size_t index = 0; index < tabs.size(); ++index) {
        tabs[index]->resize(tabSize);
        if (LOGIN_TABS[index].url)
            tabs[index]->setUrl(LOGIN_TABS[index].url());
        else
            tabs[index]->reload();
    }
    m_viewsReady = true;
}

void LoginWindow::receCurrentTabChanged(int index)
{
    if (index == m_previousIndex)
        return;
    if (m_loginTask->checkIsInLoginProcess()) {
        m_ui->tabWidget->setCurrentIndex(m_previousIndex);
        return;
    }
    m_ui->tabWidget->setTabIcon(m_previousIndex, getIcon(m_previousIndex, false));
    m_ui->tabWidget->setTabIcon(index, getIcon(index, true));
    m_previousIndex = index;
}

void LoginWindow::receShowMessageBox(const QString& msg)
{
    showMessage(msg);
}

void LoginWindow::receRequestLoginBySsid(const QString& ssid, bool isFromTwiceVerifyCallback, const QString& type)
{
    if (m_loginTask->checkIsInLoginProcess())
        return;
    prepareForCurrentLogin();
    m_loginType = type;
    if (isFromTwiceVerifyCallback)
        m_loginTask->loginSsidByTwiceVerify(ssid);
    else
        m_loginTask->loginSsid(ssid);
}

void LoginWindow::receRequestLoginByRandCode(const QString& randCode, const QString& type)
{
    if (m_loginTask->checkIsInLoginProcess())
        return;
    prepareForCurrentLogin();
    m_loginType = type;
    m_loginTask->loginRandCode(randCode);
}

void LoginWindow::receRequestLoginByAccount(const QString& account, const QString& pwd)
{
    if (m_loginTask->checkIsInLoginProcess())
        return;
    prepareForCurrentLogin();
    m_loginType = isEmailAccount(account) ? QStringLiteral("email") : QStringLiteral("phone");
    m_loginTask->loginAccount(account, pwd);
}

void LoginWindow::recePageDialogAsked()
{
    // The engine serves no page of any tab until the dialog returns: out of sight, it would hold the sign-in
    // pages with nothing to tell why. A sign-in under way keeps its tab in front.
    auto* tab = qobject_cast<QWidget*>(sender());
    if (tab && !m_sendingTab && m_ui->tabWidget->indexOf(tab) >= 0)
        m_ui->tabWidget->setCurrentWidget(tab);
}

void LoginWindow::onLoginDone(const TaskData& taskData)
{
    // The login is over before the message box runs: a request that comes in while it shows starts a login
    // of its own, whose tab and type must survive this one's end.
    ITabWidgetChild* tab = sendingTab();
    const QString loginType = m_loginType;
    m_sendingTab = nullptr;
    m_loginType.clear();

    if (tab)
        tab->showWaiting(false);
    switch (taskData.result) {
    case 0:
        showMessage(loginErrorMessage(taskData.code, taskData.message));
        DzelHelper::instance()->postLoginFailEvent(loginType, taskData.code);
        break;
    case 2:
        if (tab)
            tab->loadUrl(taskData.url);
        break;
    case 1:
        DzelHelper::instance()->postLoginSuccessEvent(loginType, taskData.isNewUser, QString(),
                                                      m_loginStartTime.msecsTo(QDateTime::currentDateTime()));
        break;
    default:
        break;
    }
}

QIcon LoginWindow::getIcon(int index, bool selected) const
{
    if (!m_icons.contains(2 * index) || !m_icons.contains(2 * index + 1))
        return QIcon();
    return m_icons.value(selected ? 2 * index + 1 : 2 * index);
}

void LoginWindow::addIcon(int index, const QString& normal, const QString& selected)
{
    m_icons.insert(2 * index, QIcon(normal));
    m_icons.insert(2 * index + 1, QIcon(selected));
}

void LoginWindow::prepareForCurrentLogin()
{
    m_sendingTab = sender();
    if (!m_loginStartTime.isValid())
        m_loginStartTime = QDateTime::currentDateTime();
    if (ITabWidgetChild* tab = sendingTab())
        tab->showWaiting(true);
}

ITabWidgetChild* LoginWindow::sendingTab() const
{
    return dynamic_cast<ITabWidgetChild*>(m_sendingTab.data());
}

void LoginWindow::showMessage(const QString& text)
{
    if (!m_messageBox)
        m_messageBox = std::make_unique<QMessageBox>();
    m_messageBox->setText(text);
    // A sign-in that ends while the box shows replaces this window: it goes once the box has returned.
    ModalDialogs::exec(m_messageBox.get(), this);
}
