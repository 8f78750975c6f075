// A login tab on the emulator's account form: the view and cookie that the first load makes, the functions the
// page is told, page calls turned into login requests, page addresses opened or loaded only when web addresses,
// and the error page after a failed load.

#include "core/info/app_info.h"
#include "ui/login/web_login_tab_widget.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "ui/widgets/qx_web_error_page.h"
#include "app/ui/webtest.h"

#include <QPushButton>
#include <QTest>

using namespace uitest;

namespace {

struct LoginRequest {
    QString text; // the ticket or the code
    bool twice = false;
    QString type;

    bool operator==(const LoginRequest& other) const
    {
        return text == other.text && twice == other.twice && type == other.type;
    }
};

void PrintTo(const LoginRequest& request, std::ostream* out)
{
    *out << "{" << request.text.toStdString() << ", " << request.twice << ", " << request.type.toStdString() << "}";
}

const char* const TYPE = "phone(email)";

} // namespace

class WebLoginTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        window = std::make_unique<QWidget>();
        window->resize(600, 450);
        tab = new WebLoginTabWidget(TYPE, window.get());
        tab->resize(window->size());
        window->show();
        QObject::connect(tab, &WebLoginTabWidget::sendRequestLoginBySsid,
                         [this](const QString& ssid, bool twice, const QString& type) {
                             ssids.push_back({ssid, twice, type});
                         });
        QObject::connect(tab, &WebLoginTabWidget::sendRequestLoginByRandCode,
                         [this](const QString& code, const QString& type) {
                             codes.push_back({code, false, type});
                         });
        QObject::connect(tab, &WebLoginTabWidget::sendBackToZorvAccountLogin, [this] { ++backs; });
    }
    void TearDown() override { window.reset(); }

    QxWebView* view() const { return tab->findChild<QxWebView*>(); }
    QxKwelCircleWait* waiting() const { return tab->findChild<QxKwelCircleWait*>(); }
    QxWebErrorPage* errorPage() const { return tab->findChild<QxWebErrorPage*>(); }

    // Loads `url` through the tab and waits for the end of the load: its status, or -1.
    int loadInTab(const QUrl& url)
    {
        const size_t before = loadStates.size();
        tab->setUrl(url.toString());
        watchView();
        return waitForEnd(before);
    }
    // Keeps the view's load states from now on.
    void watchView()
    {
        if (!m_watching)
            QObject::connect(view(), &QxWebView::loadingChanged,
                             [this](const QxWebViewLoadRequestPrivate& state) { loadStates.push_back(state); });
        m_watching = true;
    }
    int waitForEnd(size_t from) { return waitForLoadEnd(loadStates, from); }
    // Calls the tab's handler `method` from the page with the members given as a script object.
    void call(const QString& method, const QString& members = "{}")
    {
        evaluateIn(view(), QStringLiteral("ostrelLogin.call('%1', %2); 0").arg(method, members));
    }
    // A login code sent after other calls: once it is heard, the page's earlier calls have been handled.
    void barrier()
    {
        const QString marker = QStringLiteral("barrier-%1").arg(++m_barriers);
        call("loginCallback", "{randCode: '" + marker + "'}");
        ASSERT_TRUE(waitUntil([&] { return !codes.empty() && codes.back().text == marker; }));
        codes.pop_back();
    }

    QUrl accountForm() const { return roleUrl("account", "/v1/accountlogin?hide=back"); }

    std::unique_ptr<QWidget> window;
    WebLoginTabWidget* tab = nullptr;
    std::vector<QxWebViewLoadRequestPrivate> loadStates;
    std::vector<LoginRequest> ssids;
    std::vector<LoginRequest> codes;
    int backs = 0;

private:
    bool m_watching = false;
    int m_barriers = 0;
};

TEST_F(WebLoginTabTest, FirstLoadMakesTheViewWithTheAgentCookieAndWaitsBeforeAnyStatus)
{
    // Before any load there is no view: nothing loads and reloading does nothing.
    tab->reload();
    EXPECT_EQ(nullptr, view());
    EXPECT_FALSE(tab->isLoading());

    tab->setUrl(accountForm().toString());
    ASSERT_NE(nullptr, view());
    watchView();
    EXPECT_TRUE(waiting()->isVisible());
    EXPECT_FALSE(view()->isVisible());
    EXPECT_TRUE(loadStates.empty());
    ASSERT_EQ(2, waitForEnd(0));
    EXPECT_FALSE(waiting()->isVisible());
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(view()->size(), tab->size());

    // The page was told the eight functions, as an array of {"function": name}.
    ASSERT_TRUE(waitUntil([&] {
        return evaluateIn(view(), "document.documentElement.getAttribute('data-functions')").toString() ==
            "verifyCallback doubleCheckCallback backToZorvAccountLogin backToNativeLogin jsGotoUrl "
            "loadBigWebviewUrl loadTinyWebviewUrl jsSkipWaiting";
    }));

    const std::string expected = "zarovo=" + AppInfo::getAppBase64UserAgent();
    bool sent = false;
    for (const auto& request : emulator().requests("account"))
        if (request.target == "/v1/accountlogin?hide=back") {
            const std::string* cookies = request.header("Cookie");
            sent = cookies && cookies->find(expected) != std::string::npos;
        }
    EXPECT_TRUE(sent);
}

TEST_F(WebLoginTabTest, PageCallsBecomeLoginRequestsOfTheTabsType)
{
    ASSERT_EQ(2, loadInTab(accountForm()));
    call("verifyCallback", "{ssid: 12345}");
    call("verifyCallback", "{ssid: 'ssid-ada-0001'}");
    call("verifyCallback");
    call("doubleCheckCallback", "{ssid: 'ssid-bo-verified'}");
    call("loginCallback", "{randCode: 987654}");
    call("loginCallback", "{randCode: 'code-1'}");
    call("loginCallback");
    call("backToNativeLogin");
    call("backToZorvAccountLogin");
    barrier();

    EXPECT_EQ(
        (std::vector<LoginRequest>{
            {"", false, TYPE}, {"ssid-ada-0001", false, TYPE}, {"", false, TYPE}, {"ssid-bo-verified", true, TYPE}}),
        ssids);
    EXPECT_EQ((std::vector<LoginRequest>{{"987654", false, TYPE}, {"code-1", false, TYPE}, {"", false, TYPE}}), codes);
    // Going back asks for nothing visible.
    EXPECT_EQ(2, backs);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(2u, loadStates.size());
}

TEST_F(WebLoginTabTest, PageAddressesAreOpenedOrLoadedOnlyWhenWebAddresses)
{
    UrlCatcher catcher;
    ScopedUrlHandlers handlers(catcher, {"https", "http", "file", "javascript"});
    ASSERT_EQ(2, loadInTab(accountForm()));
    const QUrl outside = pageUrl("provider", "outside.html");
    call("jsGotoUrl", "{url: '" + outside.toString() + "'}");
    call("jsGotoUrl", "{url: 'file:///etc/passwd'}");
    call("loadBigWebviewUrl", "{url: 'javascript:document.title=1'}");
    call("loadTinyWebviewUrl", "{url: 'file:///etc/passwd'}");
    barrier();
    EXPECT_EQ(std::vector<QUrl>{outside}, catcher.urls);
    EXPECT_EQ(2u, loadStates.size());

    // A web address loads in the tab.
    const QUrl page = pageUrl("account", "bridge.html?tiny");
    call("loadTinyWebviewUrl", "{url: '" + page.toString() + "'}");
    ASSERT_EQ(2, waitForEnd(2));
    EXPECT_EQ(page, loadStates.back().url);
    EXPECT_EQ("bridge", view()->title());
}

TEST_F(WebLoginTabTest, FailedLoadShowsTheErrorPageWhoseButtonLoadsTheLastUrlAgain)
{
    emulator().addFault(testsupport::faultRule("account", "/v1/accountlogin", "close"));

    ASSERT_EQ(3, loadInTab(accountForm()));
    ASSERT_NE(nullptr, errorPage());
    EXPECT_TRUE(errorPage()->isVisible());
    EXPECT_EQ(tab->size(), errorPage()->size());
    EXPECT_FALSE(waiting()->isVisible());
    EXPECT_FALSE(view()->isVisible());

    // The page is back: the button loads it.
    emulator().clearFaults();
    const size_t before = loadStates.size();
    QTest::mouseClick(errorPage()->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_FALSE(errorPage()->isVisible());
    EXPECT_TRUE(waiting()->isVisible());
    ASSERT_EQ(2, waitForEnd(before));
    EXPECT_EQ(accountForm(), loadStates.back().url);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_FALSE(errorPage()->isVisible());
}
