// The login window against the emulator: its form, the tab change refused during a login, failures in the
// message box, a second verification passed in the tab that asked, and sign-in through the QR page, the account
// form and the outside accounts' pages.

#include "core/qx_core_server.h"
#include "core/session/stored_session.h"
#include "ui/login/dingding_web_login_widget.h"
#include "ui/login/login_window.h"
#include "ui/login/qq_web_login_widget.h"
#include "ui/login/web_login_tab_widget.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "support/x11input.h"
#include "app/ui/webtest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

using namespace uitest;

namespace {

// The window, with the outcomes its login task reports.
class RecordingLoginWindow : public LoginWindow {
public:
    RecordingLoginWindow() : LoginWindow(nullptr) {}
    void onLoginDone(const TaskData& taskData) override
    {
        outcomes.push_back(taskData);
        LoginWindow::onLoginDone(taskData);
    }
    std::vector<TaskData> outcomes;
};

QxCore::QxUserMgr* userMgr()
{
    return QxCore::getCoreServerInstance()->getUserMgr();
}

std::string signedInUserId()
{
    QString userId;
    return userMgr()->getUserId(&userId) ? userId.toStdString() : std::string();
}

// A new ticket of the fixture's user `userId`, spent by its sign-in.
QString addTicket(const char* userId)
{
    static int count = 0;
    const QString ssid = QStringLiteral("ssid-window-%1").arg(++count);
    emulator().addTicket(QJsonObject{{"ssid", ssid}, {"userids", QJsonArray{userId}}});
    return ssid;
}

} // namespace

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        userMgr()->logout(true);
        window = std::make_unique<RecordingLoginWindow>();
        window->show();
        tabWidget = window->findChild<QTabWidget*>("tabWidget");
        ASSERT_NE(nullptr, tabWidget);
        ASSERT_TRUE(waitUntil([&] { return tabWidget->isVisible(); }));
    }
    void TearDown() override
    {
        window.reset();
        userMgr()->logout(true);
    }

    WebLoginTabWidget* tab(int index) const { return qobject_cast<WebLoginTabWidget*>(tabWidget->widget(index)); }
    QxWebView* viewOf(int index) const { return tab(index)->findChild<QxWebView*>(); }
    bool waitForOutcomes(size_t count)
    {
        return waitUntil([&] { return window->outcomes.size() >= count; });
    }

    std::vector<std::vector<QString>> eventsNamed(const QString& name) const { return statistics.eventsNamed(name); }

    MessageCatcher messages;
    StatisticsRecorder statistics;
    std::unique_ptr<RecordingLoginWindow> window;
    QTabWidget* tabWidget = nullptr;
};

TEST_F(LoginWindowTest, FixedFormBelowTheHelpMenuWithFourTabsLoadingAtOnce)
{
    QWidget* form = window->findChild<QWidget*>("LoginWindow");
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(QSize(1030, 680), form->size());
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(QPoint(0, bar->height()), form->pos());
    EXPECT_EQ(QSize(1030, 680 + bar->height()), window->size());
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_EQ(window->size(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(QString::fromUtf8("登录"), window->windowTitle());
    EXPECT_EQ(QString::fromUtf8("帮助"), bar->actions().value(0)->text());

    // The left panel, below its picture.
    const QImage image = window->grab().toImage();
    EXPECT_EQ(qRgb(0x1F, 0x69, 0xEB), image.pixel(10, bar->height() + 600));

    ASSERT_EQ(4, tabWidget->count());
    const char* const titles[] = {"微信", "钉钉", "QQ", "手机或邮箱"};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(QString::fromUtf8(titles[index]), tabWidget->tabText(index));
        EXPECT_FALSE(tabWidget->tabIcon(index).isNull());
    }
    EXPECT_EQ(0, tabWidget->currentIndex());
    EXPECT_TRUE(qobject_cast<dingdingWebLoginWidget*>(tab(1)));
    EXPECT_TRUE(qobject_cast<QQWebLoginWidget*>(tab(2)));
    EXPECT_EQ((std::vector<std::vector<QString>>{{"login_show", "type=wechat"}}), eventsNamed("login_show"));
    // Every page loads now, the hidden ones too; DingDing and QQ first ask for theirs.
    ASSERT_NE(nullptr, viewOf(0));
    ASSERT_NE(nullptr, viewOf(3));
    ASSERT_TRUE(waitUntil([&] {
        bool qr = false, form = false;
        for (const auto& request : emulator().requests("account")) {
            qr = qr || request.target == "/v1/qrcodelogin?accessid=804391527&qrcodetype=miniprogram";
            form = form || request.target == "/v1/accountlogin?hide=back";
        }
        int outside = 0;
        for (const auto& request : emulator().requests("provider"))
            for (const char* service : {"utype=dingtalk&", "utype=qq&"})
                outside += request.target.find(service) != std::string::npos ? 1 : 0;
        return qr && form && outside == 2;
    }));
}

TEST_F(LoginWindowTest, TabsStayWhileALoginRunsAndFailuresShowTheirText)
{
    // The sign-in answers late, so the busy message shows before the failure does.
    testsupport::FaultRule slow = testsupport::faultRule("account", "/api/v3/app/login", "delay");
    slow.delayMs = 1000;
    emulator().addFault(slow);

    MessageBoxCatcher boxes;
    // The window times a sign-in by the wall clock, which may run at another rate than a monotonic one.
    const QDateTime beforeFirstLogin = QDateTime::currentDateTime();
    // The banned user's ticket fails at the sign-in.
    window->receRequestLoginBySsid(addTicket("100003"), false, "wechat");
    const QDateTime afterFirstLogin = QDateTime::currentDateTime();
    tabWidget->setCurrentIndex(1);
    EXPECT_EQ(0, tabWidget->currentIndex());
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(0, window->outcomes[0].result);
    EXPECT_EQ("UserIsBanned", window->outcomes[0].code);
    ASSERT_TRUE(waitUntil([&] { return boxes.texts.size() >= 2; }));
    EXPECT_EQ(
        (std::vector<QString>{QString::fromUtf8("正在登陆中，请稍等！"), QString::fromUtf8("账号涉嫌违规已被封号")}),
        boxes.texts);
    EXPECT_EQ((std::vector<std::vector<QString>>{{"login_fail", "type=wechat", "error_code=UserIsBanned"}}),
              eventsNamed("login_fail"));

    // Once the login is over, the tab changes.
    tabWidget->setCurrentIndex(1);
    EXPECT_EQ(1, tabWidget->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(2u, boxes.texts.size());

    // A later sign-in counts its time from the first request.
    const qint64 betweenRequests = afterFirstLogin.msecsTo(QDateTime::currentDateTime());
    window->receRequestLoginBySsid(addTicket("100001"), false, "phone(email)");
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(1, window->outcomes[1].result);
    const qint64 elapsed = beforeFirstLogin.msecsTo(QDateTime::currentDateTime());
    const auto successes = eventsNamed("login_success");
    ASSERT_EQ(1u, successes.size());
    ASSERT_EQ(5u, successes[0].size());
    EXPECT_EQ((std::vector<QString>{"login_success", "type=phone(email)", "new=false", "viplevel="}),
              std::vector<QString>(successes[0].begin(), successes[0].begin() + 4));
    const qint64 duration = successes[0][4].mid(QStringLiteral("duration=").size()).toLongLong();
    EXPECT_LE(betweenRequests, duration);
    EXPECT_LE(duration, elapsed);
    EXPECT_EQ(2u, boxes.texts.size());
}

TEST_F(LoginWindowTest, ALoginAskedForWhileAFailureShowsKeepsItsTab)
{
    WebLoginTabWidget* phone = tab(3);
    tabWidget->setCurrentIndex(3);
    const QString ticket = addTicket("100001");
    MessageBoxCatcher boxes;
    boxes.whileShown = [&] {
        if (boxes.texts.size() == 1) {
            emit phone->sendRequestLoginBySsid(ticket, false, "phone(email)");
            QCoreApplication::processEvents();
        }
    };
    window->onLoginDone(TaskData{0, "LoginFail", "refused", QString(), false});
    EXPECT_EQ(std::vector<QString>{"refused"}, boxes.texts);
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(1, window->outcomes[1].result);
    // The tab that asked stops waiting, and the sign-in is reported with its type.
    EXPECT_FALSE(phone->findChild<QxKwelCircleWait*>()->isVisible());
    const auto successes = eventsNamed("login_success");
    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ("type=phone(email)", successes[0].at(1));
}

TEST_F(LoginWindowTest, SecondVerificationLoadsInTheTabThatAskedAndItsTicketSignsIn)
{
    WebLoginTabWidget* phone = tab(3);
    QxWebView* view = viewOf(3);
    ASSERT_NE(nullptr, view);
    std::vector<QUrl> loads;
    QObject::connect(view, &QxWebView::loadingChanged, [&](const QxWebViewLoadRequestPrivate& state) {
        if (state.status == QxWebViewLoadRequestPrivate::Started)
            loads.push_back(state.url);
    });
    // Bo's ticket asks for a second verification.
    const QString ticket = addTicket("100002");
    emit phone->sendRequestLoginBySsid(ticket, false, "phone(email)");
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(2, window->outcomes[0].result);
    const QUrl page(window->outcomes[0].url);
    EXPECT_EQ("/v1/saveverify", page.path());
    ASSERT_TRUE(waitUntil([&] { return !loads.empty() && loads.back() == page; }));
    EXPECT_FALSE(userMgr()->getUserStateInfo().state == STATE_LOGINED);
    EXPECT_TRUE(eventsNamed("login_success").empty());

    // The page passes it and hands the ticket back, which signs Bo in.
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(1, window->outcomes[1].result);
    EXPECT_EQ(STATE_LOGINED, userMgr()->getUserStateInfo().state);
    EXPECT_EQ("100002", signedInUserId());
    int verified = 0, signIns = 0;
    for (const auto& request : emulator().requests("account")) {
        verified += request.method == "POST" && request.target == "/v1/saveverify" ? 1 : 0;
        signIns += request.target == "/api/v3/app/login" ? 1 : 0;
    }
    EXPECT_EQ(1, verified);
    EXPECT_EQ(1, signIns);
    const auto successes = eventsNamed("login_success");
    ASSERT_EQ(1u, successes.size());
    EXPECT_EQ("type=phone(email)", successes[0].at(1));
}

TEST_F(LoginWindowTest, OutsideAccountsSignInOnlyThroughTheAccountServersCallback)
{
    const QString provider = QString::fromStdString(emulator().url("provider"));
    auto authedUsers = [] {
        std::vector<std::string> targets;
        for (const auto& request : emulator().requests("account"))
            if (request.target.rfind("/api/v3/authed/users?", 0) == 0)
                targets.push_back(request.target);
        return targets;
    };
    // Both provider pages tried the bridge themselves as they loaded, and were not heard.
    ASSERT_TRUE(waitUntil([&] { return messages.count({"dropped a bridge message from", provider}) == 2; }));
    EXPECT_TRUE(authedUsers().empty());
    const struct {
        int index;
        const char* type;
    } tabs[] = {{2, "qq"}, {1, "dingding"}};
    for (const auto& row : tabs) {
        SCOPED_TRACE(row.type);
        userMgr()->logout(true);
        emulator().clearRequests();
        tabWidget->setCurrentIndex(row.index);
        ASSERT_TRUE(waitUntil([&] { return viewOf(row.index) != nullptr; }));
        QxWebView* view = viewOf(row.index);
        ASSERT_TRUE(waitUntil(
            [&] { return evaluateIn(view, "document.getElementById('authorize').disabled === false").toBool(); }));
        EXPECT_TRUE(authedUsers().empty());

        const size_t before = window->outcomes.size();
        evaluateIn(view, "document.getElementById('authorize').click(); 0");
        ASSERT_TRUE(waitUntil([&] { return window->outcomes.size() > before; }));
        EXPECT_EQ(1, window->outcomes.back().result);
        EXPECT_EQ("100001", signedInUserId());
        ASSERT_EQ(1u, authedUsers().size());
        // Its ticket is the one the callback page was given.
        std::string callbackTicket;
        for (const auto& request : emulator().requests("account"))
            if (request.target.rfind("/v1/verifycallbackapp?ssid=", 0) == 0)
                callbackTicket = request.target.substr(request.target.find('=') + 1);
        ASSERT_FALSE(callbackTicket.empty());
        EXPECT_EQ("/api/v3/authed/users?ssid=" + callbackTicket, authedUsers()[0]);
        EXPECT_EQ("type=" + QString(row.type), eventsNamed("login_success").back().at(1));
    }
}

TEST_F(LoginWindowTest, QrScanSignsInAndStoresTheSession)
{
    // The QR page asks for scans once it has loaded.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& request : emulator().requests("account"))
            if (request.target == "/v1/qrcodelogin/poll")
                return true;
        return false;
    }));
    emulator().control("POST", "/qr/scan", QJsonObject{{"ssid", addTicket("100001")}});
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(1, window->outcomes[0].result);
    EXPECT_EQ(STATE_LOGINED, userMgr()->getUserStateInfo().state);
    nubokit::Session session;
    ASSERT_TRUE(userMgr()->getSession(&session));
    EXPECT_EQ("100001", session.getUserId());
    ASSERT_FALSE(session.getZorvSid().empty());
    userMgr()->waitForStoredSession();
    EXPECT_NE(std::string::npos, StoredSession::instance().load().find(session.getZorvSid()));
}

// The account page's text-message tab hands back a login code, which signs in; the page fits its tab.
TEST_F(LoginWindowTest, AccountFormCodeSignsIn)
{
    tabWidget->setCurrentIndex(3);
    QxWebView* view = viewOf(3);
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(waitUntil([&] { return evaluateIn(view, "!!document.getElementById('submit')").toBool(); }));
    EXPECT_TRUE(evaluateIn(view,
                           "document.documentElement.scrollHeight <= document.documentElement.clientHeight &&"
                           " document.documentElement.scrollWidth <= document.documentElement.clientWidth")
                    .toBool());
    evaluateIn(view,
               "document.getElementById('tab-sms').click();"
               "document.getElementById('phone').value = '13800000001';"
               "document.getElementById('send-code').click(); 0");
    ASSERT_TRUE(waitUntil([&] {
        return evaluateIn(view, "document.getElementById('send-code').textContent")
            .toString()
            .contains(QStringLiteral("秒"));
    }));
    evaluateIn(view,
               "document.getElementById('smscode').value = '246810';"
               "document.getElementById('sms-submit').click(); 0");
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(1, window->outcomes[0].result);
    EXPECT_EQ(STATE_LOGINED, userMgr()->getUserStateInfo().state);
}

// An outside sign-in page that moves its main frame between two origins and asks at every stop holds its tab
// alone. Its first dialog brings the tab forward (the engine serves no other page, the sign-in pages included,
// until it returns); while a dialog shows, the other tabs and the window's close take the user's clicks through
// the window system. Ticked, the box keeps its dialogs away across its moves.
TEST_F(LoginWindowTest, AnOutsidePageMovingBetweenTwoOriginsHoldsOnlyItsTab)
{
    // The QQ tab's page, loaded again once both outside pages have come, is the hostile page instead.
    ASSERT_TRUE(waitUntil([] {
        int outside = 0;
        for (const auto& request : emulator().requests("provider"))
            for (const char* service : {"utype=dingtalk&", "utype=qq&"})
                outside += request.target.find(service) != std::string::npos ? 1 : 0;
        return outside == 2;
    }));
    testsupport::FaultRule hostile = testsupport::faultRule("provider", "/oauth/authorize", "redirect");
    hostile.times = 1;
    hostile.location = pageUrl("provider", "alert-hop.html").toString().toStdString() +
        "?other=" + QUrl::toPercentEncoding(QString::fromStdString(emulator().url("account"))).toStdString();
    emulator().addFault(hostile);
    ASSERT_EQ(0, tabWidget->currentIndex());

    bool forward = false, otherTab = false, back = false, closed = false;
    PageDialogDriver driver;
    driver.then([&](QxPageDialog* dialog) {
        forward = tabWidget->currentIndex() == 2;
        PageDialogDriver::type(dialog, Qt::Key_Return);
    });
    driver.then([&](QxPageDialog* dialog) {
        QTabBar* bar = tabWidget->tabBar();
        clickThroughTheWindow(bar, bar->tabRect(0).center());
        otherTab = tabWidget->currentIndex() == 0 && !dialog->isVisible();
        clickThroughTheWindow(bar, bar->tabRect(2).center());
        back = tabWidget->currentIndex() == 2 && dialog->isVisible();
        testsupport::X11Input hand;
        hand.requestClose(window->winId());
        closed = waitUntil([&] { return !window->isVisible(); });
        window->show();
        auto* stop = dialog->findChild<QCheckBox*>();
        ASSERT_NE(nullptr, stop);
        stop->setChecked(true);
        dialog->accept();
    });
    tab(2)->reload();
    const auto hops = [] {
        return pageReports("provider", "alertHop").size() + pageReports("account", "alertHop").size();
    };
    // Four page loads, each with its report and dialog: slow under the sanitizers.
    ASSERT_TRUE(waitUntil([&] { return hops() >= 4; }, 2 * WAIT_MS));
    EXPECT_TRUE(forward);
    EXPECT_TRUE(otherTab);
    EXPECT_TRUE(back);
    EXPECT_TRUE(closed);
    ASSERT_EQ(2u, driver.shown.size());
    EXPECT_EQ(QString::fromStdString(emulator().url("provider")), driver.shown[0].title);
    EXPECT_EQ(QString::fromStdString(emulator().url("account")), driver.shown[1].title);
    EXPECT_EQ(0, driver.stuck);
}
