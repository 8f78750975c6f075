// The QQ and DingDing login tabs against the emulator: the page's address fetched from the account server and then
// loaded, reloads that reuse it, a failed fetch on the error page whose button fetches again, one fetch at a time,
// and a fetch whose tab is gone delivering nothing.

#include "ui/login/dingding_web_login_widget.h"
#include "ui/login/qq_web_login_widget.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "ui/widgets/qx_web_error_page.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>

using namespace uitest;

namespace {

// A tab whose fetch in flight a test can drop, as its destruction does.
template <typename Tab> class DroppableTab : public Tab {
public:
    using OutsideLoginTabWidget::dropFetch;
    using Tab::Tab;
};

struct Service {
    const char* name;
    const char* type;  // the tab's login type
    const char* utype; // the outside service's name on the wire
    OutsideLoginTabWidget* (*make)(const QString& type, QWidget* parent);
};

void PrintTo(const Service& service, std::ostream* out)
{
    *out << service.name;
}

template <typename Tab> OutsideLoginTabWidget* makeTab(const QString& type, QWidget* parent)
{
    return new DroppableTab<Tab>(type, parent);
}

const Service SERVICES[] = {
    {"QQ", "qq", "qq", makeTab<QQWebLoginWidget>},
    {"DingDing", "dingding", "dingtalk", makeTab<dingdingWebLoginWidget>},
};

const char* const URL_FETCH = "/api/v3/oauth/url";

} // namespace

class OutsideLoginTabTest : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        emulator().reset();
        window = std::make_unique<QWidget>();
        window->resize(600, 450);
        tab = GetParam().make(GetParam().type, window.get());
        tab->resize(window->size());
        window->show();
    }
    void TearDown() override { window.reset(); }

    QxWebView* view() const { return tab->findChild<QxWebView*>(); }
    QxWebErrorPage* errorPage() const { return tab->findChild<QxWebErrorPage*>(); }
    bool errorPageShown() const { return errorPage() && errorPage()->isVisible(); }
    void dropFetch() const
    {
        if (auto* qq = dynamic_cast<DroppableTab<QQWebLoginWidget>*>(tab))
            qq->dropFetch();
        if (auto* dingding = dynamic_cast<DroppableTab<dingdingWebLoginWidget>*>(tab))
            dingding->dropFetch();
    }

    // The fetches the account server received, as their query texts.
    std::vector<QString> fetches() const
    {
        std::vector<QString> queries;
        for (const auto& request : emulator().requests("account"))
            if (request.target.rfind(URL_FETCH, 0) == 0)
                queries.push_back(
                    QUrlQuery(QUrl(QString::fromStdString(request.target)).query()).toString(QUrl::FullyDecoded));
        return queries;
    }
    // Loads of the provider's page that the tab's view started.
    int providerLoads() const
    {
        int loads = 0;
        for (const auto& request : emulator().requests("provider"))
            loads += request.target.rfind("/oauth/authorize?", 0) == 0 ? 1 : 0;
        return loads;
    }
    bool pageShown() const { return view() && view()->isVisible() && !tab->isLoading(); }
    void delayFetches(int delayMs) const
    {
        testsupport::FaultRule slow = testsupport::faultRule("account", URL_FETCH, "delay");
        slow.delayMs = delayMs;
        emulator().addFault(slow);
    }

    std::unique_ptr<QWidget> window;
    OutsideLoginTabWidget* tab = nullptr;
};

TEST_P(OutsideLoginTabTest, FetchesItsPageOnceThenReloadsIt)
{
    // Its page comes only from the service: an address given is ignored.
    tab->setUrl(pageUrl("account", "bridge.html").toString());
    EXPECT_EQ(nullptr, view());
    EXPECT_FALSE(tab->isLoading());

    tab->reload();
    EXPECT_TRUE(tab->isLoading());
    EXPECT_TRUE(tab->findChild<QxKwelCircleWait*>()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return pageShown(); }));
    const std::string callback = Deployment::accountWeb() + "/v1/verifycallbackapp";
    EXPECT_EQ(std::vector<QString>{QString::fromStdString(
                  "keeponline=1&lt=applogin&utype=" + std::string(GetParam().utype) + "&action=verify&cb=" + callback +
                  "&from=pclogin&zorvmobile=false")},
              fetches());
    EXPECT_EQ(1, providerLoads());

    // Later reloads load the same page without asking again.
    tab->reload();
    ASSERT_TRUE(waitUntil([&] { return providerLoads() == 2 && pageShown(); }));
    EXPECT_EQ(1u, fetches().size());
}

TEST_P(OutsideLoginTabTest, AFailedFetchShowsTheErrorPageWhoseButtonFetchesAgain)
{
    const struct {
        const char* name;
        int status;
        const char* body;
    } failures[] = {
        {"an error reply", 403, R"({"result":"InvalidAccessId","msg":"refused"})"},
        {"no address", 200, R"({"result":"ok","url":""})"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        SetUp();
        testsupport::FaultRule fault = testsupport::faultRule("account", URL_FETCH, "status");
        fault.times = 1;
        fault.status = failure.status;
        fault.body = failure.body;
        fault.contentType = "application/json";
        emulator().addFault(fault);

        tab->reload();
        ASSERT_TRUE(waitUntil([&] { return errorPageShown(); }));
        EXPECT_FALSE(tab->isLoading());
        EXPECT_FALSE(tab->findChild<QxKwelCircleWait*>()->isVisible());
        EXPECT_EQ(nullptr, view());

        // No address is known, so the button asks again.
        QTest::mouseClick(errorPage()->findChild<QPushButton*>(), Qt::LeftButton);
        EXPECT_TRUE(tab->isLoading());
        ASSERT_TRUE(waitUntil([&] { return pageShown(); }));
        EXPECT_FALSE(errorPageShown());
        EXPECT_EQ(2u, fetches().size());
        EXPECT_EQ(1, providerLoads());
    }
}

TEST_P(OutsideLoginTabTest, AReloadDuringTheFetchAsksNothingMore)
{
    delayFetches(500);
    tab->reload();
    tab->reload();
    tab->setUrl(pageUrl("account", "bridge.html").toString());
    EXPECT_TRUE(tab->isLoading());
    ASSERT_TRUE(waitUntil([&] { return pageShown(); }));
    EXPECT_EQ(1u, fetches().size());
    EXPECT_EQ(1, providerLoads());
}

TEST_P(OutsideLoginTabTest, AFetchWhoseTabIsGoneDeliversNothing)
{
    // Dropped while the server answers, as the tab's destruction drops it: the address never arrives.
    delayFetches(500);
    tab->reload();
    ASSERT_TRUE(waitUntil([&] { return fetches().size() == 1; }));
    dropFetch();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(WAIT_MS));
    QCoreApplication::processEvents();
    EXPECT_EQ(nullptr, view());
    EXPECT_TRUE(tab->isLoading());

    // The window closes while the tab fetches.
    SetUp();
    delayFetches(500);
    tab->reload();
    ASSERT_TRUE(waitUntil([&] { return fetches().size() == 1; }));
    window.reset();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(WAIT_MS));
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Services, OutsideLoginTabTest, ::testing::ValuesIn(SERVICES),
                         [](const auto& info) { return std::string(info.param.name); });
