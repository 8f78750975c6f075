// The payment page of a web-page tab in its pop-up dialog: the csource that reaches the page, the page calls
// that close the dialog, the "vipUpgradeListener" event that follows, the auto-login addresses handed to the
// system browser, a sign-out while the dialog shows, and a close while the page shows a dialog of its own.

#include "core/qx_core_server.h"
#include "ui/browser/mainwebview.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_popupweb_dailog.h"
#include "ui/login/login_window.h"
#include "ui/maincontroller.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>

using namespace uitest;

namespace {

const QString CSOURCE = QStringLiteral("a&b=c d");

size_t countRequestsUnder(const std::string& role, const std::string& method, const std::string& targetPrefix)
{
    size_t count = 0;
    for (const auto& request : emulator().requests(role))
        if (request.method == method && request.target.rfind(targetPrefix, 0) == 0)
            ++count;
    return count;
}

void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PaymentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        signOut();
        emulator().reset();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        signOut();
    }

    // A tab on the drive page.
    void openDrive(QWidget* parent)
    {
        tab = new MainWebView(false, QStringLiteral("sid-of-the-tab"), parent);
        tab->resize(parent->size());
        tab->show();
        std::vector<QxWebViewLoadRequestPrivate> states;
        QObject::connect(tab->findChild<QxWebView*>(), &QxWebView::loadingChanged,
                         [&states](const QxWebViewLoadRequestPrivate& state) { states.push_back(state); });
        tab->setUrl(QString::fromStdString(Deployment::driveHome()));
        ASSERT_EQ(2, waitForLoadEnd(states, 0));
    }
    // A call of the drive page's bridge helper in `page`.
    static void call(MainWebView* page, const QString& method, const QString& members)
    {
        evaluateIn(page->findChild<QxWebView*>(), QStringLiteral("ostrelDrive.call('%1', %2); 0").arg(method, members));
    }
    void subscribe(bool base64)
    {
        call(tab, "common.event.addEventListener",
             QStringLiteral("{params: {eventName: 'vipUpgradeListener', callbackName: 'ostrelDrive.vipUpgraded', "
                            "isResultBase64: %1}}")
                 .arg(base64 ? "true" : "false"));
    }
    // Asks for the payment page and waits until it has loaded in the dialog and reported its csource.
    QxPopupWebDialog* openPayment(MainWebView* page)
    {
        const size_t reported = pageReports("membershipWeb", "csource").size();
        call(page, "openPayment", "{csource: 'a&b=c d'}");
        QxPopupWebDialog* dialog = nullptr;
        const bool shown = waitUntil([&] {
            dialog = page->findChild<QxPopupWebDialog*>();
            return dialog && dialog->isVisible();
        });
        const bool loaded = waitUntil([&] { return pageReports("membershipWeb", "csource").size() > reported; });
        return shown && loaded ? dialog : nullptr;
    }
    // A page call of the payment page in the dialog. A call that closes the dialog deletes the view before the
    // script's value could come back: none is waited for.
    static void callInDialog(QxPopupWebDialog* dialog, const QString& method, const QString& members = "{}")
    {
        dialog->findChild<QxWebView*>()->runJavaScriptPrivate(
            QStringLiteral("ostrelPay.call('%1', %2); 0").arg(method, members), -1);
    }
    // Waits until the dialog has closed and deleted itself.
    static bool waitForClose(QPointer<QxPopupWebDialog> dialog)
    {
        const bool hidden = waitUntil([&] { return !dialog || !dialog->isVisible(); });
        deliverDeferredDeletes();
        return hidden && dialog.isNull();
    }

    std::unique_ptr<QWidget> window;
    MainWebView* tab = nullptr;
};

TEST_F(PaymentTest, ThePaymentPageGetsTheCsourceAsOneValueAndEachCloseRaisesTheSubscribedEvent)
{
    openDrive(window.get());
    subscribe(true);
    const struct {
        const char* how;
        std::function<void(QxPopupWebDialog*)> close;
        int result;
    } closes[] = {
        {"closeWindow", [](QxPopupWebDialog* dialog) { callInDialog(dialog, "closeWindow"); }, QDialog::Accepted},
        {"updateVipInfo", [](QxPopupWebDialog* dialog) { callInDialog(dialog, "updateVipInfo"); }, QDialog::Accepted},
        {"Escape", [](QxPopupWebDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, QDialog::Rejected},
    };
    size_t raised = 0;
    for (const auto& close : closes) {
        SCOPED_TRACE(close.how);
        QPointer<QxPopupWebDialog> dialog = openPayment(tab);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QJsonValue(CSOURCE), pageReports("membershipWeb", "csource").back());
        EXPECT_EQ(QSize(780, 500), dialog->size());
        EXPECT_EQ(Qt::WindowModal, dialog->windowModality());
        std::vector<int> results;
        QObject::connect(dialog, &QDialog::finished, [&results](int result) { results.push_back(result); });

        close.close(dialog);
        ASSERT_TRUE(waitForClose(dialog));
        EXPECT_EQ(std::vector<int>{close.result}, results);
        ASSERT_TRUE(waitUntil([&] { return pageReports("drive", "vipUpgrade").size() == raised + 1; }));
        EXPECT_EQ(QJsonValue(QString()), pageReports("drive", "vipUpgrade").back());
        ++raised;
    }
}

TEST_F(PaymentTest, AfterUnsubscribingACloseRaisesNothing)
{
    openDrive(window.get());
    subscribe(false);
    call(tab, "common.event.removeEventListener", "{params: {eventName: 'vipUpgradeListener'}}");
    QPointer<QxPopupWebDialog> dialog = openPayment(tab);
    ASSERT_TRUE(dialog);
    callInDialog(dialog, "closeWindow");
    ASSERT_TRUE(waitForClose(dialog));

    // A new subscription hears the next close only: one event, not two.
    subscribe(false);
    dialog = openPayment(tab);
    ASSERT_TRUE(dialog);
    callInDialog(dialog, "closeWindow");
    ASSERT_TRUE(waitForClose(dialog));
    ASSERT_TRUE(waitUntil([] { return !pageReports("drive", "vipUpgrade").empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(1u, pageReports("drive", "vipUpgrade").size());
}

TEST_F(PaymentTest, AutoLoginAddressesOpenInTheSystemBrowser)
{
    ASSERT_FALSE(signInAda().empty());
    openDrive(window.get());
    QPointer<QxPopupWebDialog> dialog = openPayment(tab);
    ASSERT_TRUE(dialog);
    UrlCatcher catcher;
    ScopedUrlHandlers handlers(catcher, {"https", "http", "file"});
    const auto openInBrowser = [&](const QString& url) {
        callInDialog(dialog, "kwelOpenVipAutoLoginUrl", "{params: {url: '" + url + "'}}");
    };
    const QString drivePage = roleUrl("drive", "/?from=pay").toString();
    const QString outside = pageUrl("provider", "bridge.html").toString();

    // Refused or empty addresses open nothing; an outside one opens as it is, without a request.
    callInDialog(dialog, "kwelOpenVipAutoLoginUrl");
    openInBrowser("");
    openInBrowser("file:///etc/passwd");
    openInBrowser(outside);
    ASSERT_TRUE(waitUntil([&] { return !catcher.urls.empty(); }));
    EXPECT_EQ(std::vector<QUrl>{QUrl(outside)}, catcher.urls);
    EXPECT_EQ(0u, countRequestsUnder("account", "POST", "/api/session/redirect/"));

    // A drive address goes through the account service's auto-login redirect; the dialog stays.
    openInBrowser(drivePage);
    ASSERT_TRUE(waitUntil([&] { return catcher.urls.size() == 2; }));
    EXPECT_EQ(1u, countRequestsUnder("account", "POST", "/api/session/redirect/"));
    const QUrl signedIn = catcher.urls.back();
    EXPECT_EQ(roleUrl("account", "/p/session/redirect").toString(), signedIn.toString(QUrl::RemoveQuery));
    EXPECT_EQ(drivePage, QUrlQuery(signedIn).queryItemValue("cb", QUrl::FullyDecoded));
    EXPECT_TRUE(dialog->isVisible());

    // Signed out, the address itself opens.
    signOut();
    openInBrowser(drivePage);
    ASSERT_TRUE(waitUntil([&] { return catcher.urls.size() == 3; }));
    EXPECT_EQ(QUrl(drivePage), catcher.urls.back());
    EXPECT_EQ(1u, countRequestsUnder("account", "POST", "/api/session/redirect/"));
}

// The payment page closes its dialog while it shows a dialog of its own (what "closeWindow" sends; the page
// cannot call while it waits): its dialog closes first, the payment dialog once the engine is done with the page.
TEST_F(PaymentTest, ThePaymentDialogClosesAfterThePagesOwnDialog)
{
    openDrive(window.get());
    QPointer<QxPopupWebDialog> dialog = openPayment(tab);
    ASSERT_TRUE(dialog);
    std::vector<int> results;
    QObject::connect(dialog, &QDialog::finished, [&results](int result) { results.push_back(result); });
    PageDialogDriver driver;
    driver.then([&](QxPageDialog*) { emit dialog->sendCloseWindow(); });
    dialog->findChild<QxWebView*>()->runJavaScriptPrivate("alert('x')", -1);
    ASSERT_TRUE(waitForClose(dialog));
    EXPECT_EQ(1u, driver.shown.size());
    EXPECT_EQ(0, driver.stuck) << "the page's dialog stayed";
    EXPECT_EQ(std::vector<int>{QDialog::Accepted}, results);
}

TEST_F(PaymentTest, ASignOutWhileTheDialogShowsDeletesTheBrowserAndTheDialog)
{
    ASSERT_FALSE(signInAda().empty());
    MainController controller;
    QPointer<QxMainBrowser> browser;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QxMainBrowser*>(widget))
                browser = shown->isVisible() ? shown : nullptr;
        return browser && browser->findChild<MainWebView*>();
    }));
    MainWebView* home = browser->findChild<MainWebView*>();
    ASSERT_TRUE(waitUntil([] { return !pageReports("drive", "functionList").empty(); }));
    QPointer<QxPopupWebDialog> dialog = openPayment(home);
    ASSERT_TRUE(dialog);

    signOut();
    ASSERT_TRUE(waitUntil([] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<LoginWindow*>(widget) && widget->isVisible())
                return true;
        return false;
    }));
    deliverDeferredDeletes();
    EXPECT_TRUE(browser.isNull());
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
