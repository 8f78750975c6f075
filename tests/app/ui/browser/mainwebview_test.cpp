// A web-page tab against the emulator: the home tab's cookies, waiting animation and error page; the page's
// new windows as tabs or in the system browser; navigations to the account server refreshing the user; the
// page calls; and the tab icon that follows the page title and then the page's favicon.

#include "core/cache/cache_data_loader.h"
#include "core/cache/picture_use_record.h"
#include "core/cache/url_downloader.h"
#include "core/info/app_info.h"
#include "core/path_mgr.h"
#include "ui/browser/mainwebview.h"
#include "ui/webview/qx_web_profile.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "ui/widgets/qx_web_error_page.h"
#include "utils/deployment.h"
#include "support/nginx.h"
#include "support/pictures.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPixmap>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace uitest;

namespace {

QString driveHome()
{
    return QString::fromStdString(Deployment::driveHome());
}

std::vector<QJsonValue> driveReports(const QString& kind)
{
    return pageReports("drive", kind);
}

struct AddTab {
    QString url;
    QString title;
    QString iconUrl;
    QxTabWindowType type;
};

} // namespace

class MainWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override { window.reset(); }

    void makeTab(bool home, const QString& sessionId = QStringLiteral("sid-of-the-tab"))
    {
        tab = new MainWebView(home, sessionId, window.get());
        tab->setTabType(home ? QX_TAB_WINDOW_HOME : QX_TAB_WINDOW_OTHER);
        tab->resize(window->size());
        tab->show();
        QObject::connect(tab, &MainWebView::sendAddTab,
                         [this](const QString& url, const QString& title, const QString& icon, QxTabWindowType type) {
                             addTabs.push_back({url, title, icon, type});
                         });
        QObject::connect(tab, &MainWebView::sendTitleChanged, [this](MainWebView* sender) {
            EXPECT_EQ(tab, sender);
            ++titleChanges;
        });
        // After the tab's own slot: what the tab shows once it has handled each state.
        QObject::connect(view(), &QxWebView::loadingChanged, [this](const QxWebViewLoadRequestPrivate& state) {
            loadStates.push_back(state);
            waitingShown.push_back(waiting()->isVisible());
        });
    }

    QxWebView* view() const { return tab->findChild<QxWebView*>(); }
    QxKwelCircleWait* waiting() const { return tab->findChild<QxKwelCircleWait*>(); }
    QxWebErrorPage* errorPage() const { return tab->findChild<QxWebErrorPage*>(); }

    int loadInTab(const QString& url)
    {
        const size_t before = loadStates.size();
        tab->setUrl(url);
        return waitForLoadEnd(loadStates, before);
    }
    // Runs a call of the drive page's bridge helper.
    void call(const QString& method, const QString& members)
    {
        evaluateIn(view(), QStringLiteral("ostrelDrive.call('%1', %2); 0").arg(method, members));
    }

    std::unique_ptr<QWidget> window;
    MainWebView* tab = nullptr;
    std::vector<QxWebViewLoadRequestPrivate> loadStates;
    std::vector<bool> waitingShown;
    std::vector<AddTab> addTabs;
    int titleChanges = 0;
};

TEST_F(MainWebViewTest, HomeTabSendsBothCookiesWaitsUntilTheLoadEndsAndTellsThePageTwoFunctions)
{
    makeTab(true, "sid-home-test");
    EXPECT_EQ(QX_TAB_WINDOW_HOME, tab->tabType());
    tab->setUrl(driveHome());
    EXPECT_TRUE(waiting()->isVisible());
    EXPECT_FALSE(view()->isVisible());
    ASSERT_EQ(2, waitForLoadEnd(loadStates, 0));
    EXPECT_EQ((std::vector<bool>{true, false}), waitingShown);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(driveHome(), tab->url());

    std::string cookies;
    for (const auto& request : emulator().requests("drive"))
        if (request.method == "GET" && request.target == "/" && request.header("Cookie"))
            cookies = *request.header("Cookie");
    EXPECT_NE(std::string::npos, cookies.find("zarovo=" + AppInfo::getAppBase64UserAgent())) << cookies;
    EXPECT_NE(std::string::npos, cookies.find("zorv_sid=sid-home-test")) << cookies;

    ASSERT_TRUE(waitUntil([] { return !driveReports("functionList").empty(); }));
    const QJsonArray expected{QJsonObject{{"function", "loadBigWebviewUrl"}},
                              QJsonObject{{"function", "loadTinyWebviewUrl"}}};
    EXPECT_EQ(QJsonValue(expected), driveReports("functionList").front());
}

// The pushes of download states come close together (an end at once after another), and tests outside the
// program read the last state that the drive page reported of a file as its latest: one report must not
// overtake another on its way to the service.
TEST_F(MainWebViewTest, TheDrivePageReportsPushedStatesInTheOrderItGotThem)
{
    makeTab(true);
    ASSERT_EQ(2, loadInTab(driveHome()));
    const int count = 40;
    evaluateIn(view(),
               QStringLiteral("for (var i = 0; i < %1; ++i)"
                              "  ostrelDrive.receiveDownloadState(JSON.stringify({queued: [{from: {id: String(i)}}]}));"
                              "0")
                   .arg(count));
    ASSERT_TRUE(waitUntil([&] { return driveReports("downloadState").size() == size_t(count); }))
        << driveReports("downloadState").size();
    QStringList expected;
    QStringList reported;
    for (int i = 0; i < count; ++i)
        expected << QString::number(i);
    for (const QJsonValue& state : driveReports("downloadState"))
        reported << state["queued"][0]["from"]["id"].toString();
    EXPECT_EQ(expected.join(' ').toStdString(), reported.join(' ').toStdString());
}

TEST_F(MainWebViewTest, OtherTabNeverWaitsAndShowsTheErrorPageOnlyWhileALoadFails)
{
    makeTab(false);
    EXPECT_EQ(QString::fromUtf8("正在加载"), tab->title());
    emulator().addFault(testsupport::faultRule("drive", "/", "close"));

    tab->setUrl(driveHome());
    EXPECT_FALSE(waiting()->isVisible());
    ASSERT_EQ(3, waitForLoadEnd(loadStates, 0));
    ASSERT_NE(nullptr, errorPage());
    EXPECT_TRUE(errorPage()->isVisible());
    EXPECT_EQ(tab->size(), errorPage()->size());
    EXPECT_FALSE(view()->isVisible());

    // The error page's button reloads the tab's URL.
    emulator().clearFaults();
    const size_t before = loadStates.size();
    QTest::mouseClick(errorPage()->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_EQ(2, waitForLoadEnd(loadStates, before));
    EXPECT_FALSE(errorPage()->isVisible());
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ((std::vector<bool>(loadStates.size(), false)), waitingShown);
}

TEST_F(MainWebViewTest, HomeTabErrorPageReloadWaitsAgain)
{
    makeTab(true);
    emulator().addFault(testsupport::faultRule("drive", "/", "close"));
    ASSERT_EQ(3, loadInTab(driveHome()));
    EXPECT_TRUE(errorPage()->isVisible());
    EXPECT_FALSE(waiting()->isVisible());
    emulator().clearFaults();

    const size_t before = loadStates.size();
    QTest::mouseClick(errorPage()->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_TRUE(waiting()->isVisible());
    ASSERT_EQ(2, waitForLoadEnd(loadStates, before));
    EXPECT_FALSE(errorPage()->isVisible());
    EXPECT_FALSE(waiting()->isVisible());
}

TEST_F(MainWebViewTest, AFailedLoadsTabKeepsThePagesLastTitleElseReadsLoading)
{
    makeTab(false);
    // Every title the strip would read, as the tab announces changes.
    std::vector<QString> titles;
    QObject::connect(tab, &MainWebView::sendTitleChanged, [&] { titles.push_back(tab->title()); });
    testsupport::FaultRule fault = testsupport::faultRule("drive", "/", "close");
    emulator().addFault(fault);

    const QString host = QUrl(driveHome()).host();
    ASSERT_EQ(3, loadInTab(driveHome()));
    EXPECT_EQ(QString::fromUtf8("正在加载"), tab->title());
    for (const QString& title : titles)
        EXPECT_NE(host, title);

    emulator().clearFaults();
    ASSERT_EQ(2, loadInTab(driveHome()));
    const QString pageTitle = tab->title();
    ASSERT_EQ(QString::fromUtf8("Kwel 云文档"), pageTitle);

    emulator().addFault(fault);
    titles.clear();
    const size_t before = loadStates.size();
    tab->reload();
    ASSERT_EQ(3, waitForLoadEnd(loadStates, before));
    EXPECT_EQ(pageTitle, tab->title());
    for (const QString& title : titles)
        EXPECT_NE(host, title);
}

TEST_F(MainWebViewTest, TheContextMenusInspectOpensTheInspector)
{
    makeTab(false);
    ASSERT_EQ(2, loadInTab(driveHome()));
    QWebEngineView* engineView = view()->findChild<QWebEngineView*>();
    QTest::mouseClick(engineView->focusProxy(), Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QAction* inspect = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QString::fromUtf8("检查"))
            inspect = action;
    ASSERT_NE(nullptr, inspect);
    inspect->trigger();
    menu->close();
    QWidget* inspector = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QString::fromUtf8("网页检查器"))
            inspector = widget;
    EXPECT_NE(nullptr, inspector);
}

TEST_F(MainWebViewTest, NewWindowsOpenAsTabsOrInTheSystemBrowserByTabKind)
{
    const QString outside = pageUrl("provider", "bridge.html?outside").toString();
    const QString drivePage = roleUrl("drive", "/?opened").toString();
    const QString marker = roleUrl("drive", "/?last").toString();
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "home tab" : "other tab");
        UrlCatcher catcher;
        ScopedUrlHandlers handlers(catcher, {"https", "http", "javascript"});
        addTabs.clear();
        makeTab(home);
        ASSERT_EQ(2, loadInTab(driveHome()));
        // Each window comes of a user's click.
        for (const QString& url : {QStringLiteral("javascript:document.title=1"), outside, drivePage, marker})
            clickNewWindowLink(view(), url);
        ASSERT_TRUE(waitUntil([&] { return !addTabs.empty() && addTabs.back().url == marker; }));

        std::vector<QString> opened;
        for (const AddTab& request : addTabs) {
            opened.push_back(request.url);
            EXPECT_EQ(QX_TAB_WINDOW_OTHER, request.type);
            EXPECT_TRUE(request.title.isEmpty() && request.iconUrl.isEmpty());
        }
        if (home) {
            EXPECT_EQ((std::vector<QString>{outside, drivePage, marker}), opened);
            EXPECT_TRUE(catcher.urls.empty());
        } else {
            // The other tab keeps the drive's addresses and hands the outside one to the system browser.
            EXPECT_EQ((std::vector<QString>{drivePage, marker}), opened);
            ASSERT_TRUE(waitUntil([&] { return !catcher.urls.empty(); }));
            EXPECT_EQ(std::vector<QUrl>{QUrl(outside)}, catcher.urls);
        }
        delete tab;
        loadStates.clear();
        waitingShown.clear();
    }
}

TEST_F(MainWebViewTest, PagesLoadOnlyWebAddressesInTheSameTab)
{
    makeTab(false);
    ASSERT_EQ(2, loadInTab(driveHome()));
    call("loadBigWebviewUrl", "{url: 'javascript:document.title=1'}");
    call("loadTinyWebviewUrl", "{url: 'file:///etc/passwd'}");
    const QString big = roleUrl("drive", "/?big").toString();
    call("loadBigWebviewUrl", "{url: '" + big + "'}");
    ASSERT_EQ(2, waitForLoadEnd(loadStates, 2));
    EXPECT_EQ(big, tab->url());
    EXPECT_EQ(QUrl(big), loadStates.back().url);
    // The refused addresses loaded nothing before it.
    EXPECT_EQ(4u, loadStates.size());

    const QString tiny = roleUrl("drive", "/?tiny").toString();
    call("loadTinyWebviewUrl", "{url: '" + tiny + "'}");
    ASSERT_EQ(2, waitForLoadEnd(loadStates, 4));
    EXPECT_EQ(tiny, tab->url());
}

// Only the tab's own page on the account server refreshes the user: never a frame, nor a foreign page whose address
// merely names the account host.
TEST_F(MainWebViewTest, EachNavigationToTheAccountServerRefreshesTheUserOnceAndGoesAhead)
{
    ASSERT_FALSE(signInAda().empty());
    makeTab(false);
    const std::string accountHost = QUrl(QString::fromStdString(Deployment::accountWeb())).host().toStdString();
    ASSERT_EQ(2, loadInTab(pageUrl("provider", "bridge.html?from=" + accountHost).toString()));
    const QString frame = pageUrl("account", "bridge.html?frame").toString();
    evaluateIn(view(),
               "for (var i = 0; i < 40; ++i) { var f = document.createElement('iframe');"
               " f.src = '" +
                   frame + "' + i; document.body.appendChild(f); } 0");
    ASSERT_TRUE(waitUntil([&] {
        size_t frames = 0;
        for (const auto& request : emulator().requests("account"))
            frames += request.target.rfind("/pages/bridge.html?frame", 0) == 0 ? 1 : 0;
        return frames == 40;
    }));

    ASSERT_EQ(2, loadInTab(pageUrl("kwel", "bridge.html").toString()));
    ASSERT_EQ(2, loadInTab(pageUrl("account", "bridge.html").toString()));
    EXPECT_EQ("bridge", view()->title());
    ASSERT_TRUE(waitUntil([] { return countRequests("account", "POST", "/p/auth/check") > 0; }));
    // Another page and a finished refresh later, still one.
    ASSERT_EQ(2, loadInTab(driveHome()));
    EXPECT_EQ(1u, countRequests("account", "POST", "/p/auth/check"));
    signOut();
}

TEST_F(MainWebViewTest, PageTitleSuffixOrTheUrlsIconTypeSetsTheIcon)
{
    makeTab(false);
    ASSERT_EQ(2, loadInTab(roleUrl("drive", "/?icontype=pic").toString()));
    const auto retitle = [&](const QString& title) {
        const int before = titleChanges;
        evaluateIn(view(), "document.title = '" + title + "'; 0");
        return waitUntil([&] { return titleChanges > before && view()->title() == title; });
    };
    ASSERT_TRUE(retitle("report.docx"));
    EXPECT_EQ(":global/tab_word", tab->iconUrl());
    EXPECT_EQ("report.docx", tab->title());
    ASSERT_TRUE(retitle("report.DOCX"));
    EXPECT_EQ(":global/tab_word", tab->iconUrl());
    ASSERT_TRUE(retitle(""));
    EXPECT_EQ(":global/tab_pic", tab->iconUrl());
    EXPECT_EQ(QString::fromUtf8("正在加载"), tab->title());
}

TEST_F(MainWebViewTest, ThePagesFaviconReachesTheCacheAndBecomesTheTabIcon)
{
    makeTab(false);
    ASSERT_EQ(2, loadInTab(driveHome()));
    const QString favicon = roleUrl("drive", "/pages/drive-icon.svg").toString();
    const QString cached = PathMgr::getPublicUrlCacheFolderPath() + "/" + getPicNameFromUrl(favicon);
    ASSERT_TRUE(waitUntil([&] { return tab->iconUrl() == cached; })) << tab->iconUrl().toStdString();
    EXPECT_FALSE(QPixmap(cached).isNull());
    // The strip gets it decoded at its own size.
    EXPECT_EQ(QSize(TAB_ICON_SIDE, TAB_ICON_SIDE), tab->iconPixmap().size());
}

// A page from elsewhere gets no favicon fetched for it: not the one it names, not its "/favicon.ico"; nor does
// the engine load one of its own (its loader decodes any size on the GUI thread).
TEST_F(MainWebViewTest, NoFaviconIsFetchedForAPageFromElsewhere)
{
    EXPECT_FALSE(QxWebProfile::instance()->settings()->testAttribute(QWebEngineSettings::AutoLoadIconsForPage));
    makeTab(false);
    ASSERT_EQ(2, loadInTab(pageUrl("provider", "bridge.html").toString()));
    evaluateIn(view(),
               "var icon = document.createElement('link'); icon.rel = 'icon';"
               "icon.href = '/pages/provider-icon.png'; document.head.appendChild(icon);"
               "_native_client_api_func_tryGetFavicon(); 0");
    // The page in view after it is the service's own, whose default favicon is fetched: by then the other one
    // would have been asked for.
    ASSERT_EQ(2, loadInTab(pageUrl("kwel", "bridge.html?after").toString()));
    ASSERT_TRUE(waitUntil([] { return countRequests("kwel", "GET", "/favicon.ico") > 0; }));
    EXPECT_TRUE(QxCoreInner::waitForPicturePool(30000));
    EXPECT_EQ(0u, countRequests("provider", "GET", "/pages/provider-icon.png"));
    EXPECT_EQ(0u, countRequests("provider", "GET", "/favicon.ico"));
    EXPECT_TRUE(tab->iconPixmap().isNull());
}

// A favicon whose picture is too large to decode (its header says so) never becomes the icon, whether fetched
// or given inline.
TEST_F(MainWebViewTest, AFaviconTooLargeToDecodeNeverBecomesTheIcon)
{
    testsupport::Nginx nginx;
    const std::string bomb = testsupport::blackPng(20000, 20000);
    nginx.putFile("/files/bomb.png", bomb);
    const QString urls[] = {
        QString::fromStdString(nginx.httpUrl("/files/bomb.png")),
        "data:image/png;base64," + QString::fromLatin1(QByteArray::fromStdString(bomb).toBase64()),
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.left(40).toStdString());
        makeTab(false);
        ASSERT_EQ(2, loadInTab(pageUrl("kwel", "bridge.html").toString()));
        evaluateIn(view(), "document.title = 'report.xlsx'; 0");
        ASSERT_TRUE(waitUntil([&] { return tab->iconUrl() == ":global/tab_excel"; }));
        evaluateIn(view(),
                   "var icon = document.createElement('link'); icon.rel = 'icon'; icon.href = '" + url +
                       "'; document.head.appendChild(icon); 0");
        // The page's notice has named it (the default icon of the load was https).
        ASSERT_TRUE(waitUntil([&] { return view()->faviconUrl().scheme() == QUrl(url).scheme(); }));
        ASSERT_TRUE(QxCoreInner::waitForPicturePool(60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(":global/tab_excel", tab->iconUrl());
        EXPECT_TRUE(tab->iconPixmap().isNull());
        delete tab;
        loadStates.clear();
        waitingShown.clear();
    }
}

// The favicon that a tab shows stays in the picture cache beyond its bound, also after the page has named another
// that the tab cannot show (so that it keeps the first); once the tab is gone, the picture may go.
TEST_F(MainWebViewTest, TheFaviconATabShowsStaysInTheCacheBeyondItsBound)
{
    testsupport::Nginx nginx;
    nginx.putFile("/files/shown.png", testsupport::blackPng(16, 16));
    nginx.putFile("/files/text.png", "no picture");
    nginx.putFile("/files/later.png", testsupport::blackPng(8, 8));
    const QString folder = PathMgr::getPublicUrlCacheFolderPath();
    const auto fileOf = [&](const char* path) {
        return folder + "/" + getPicNameFromUrl(QString::fromStdString(nginx.httpUrl(path)));
    };
    struct Bound {
        PictureUseRecord& record;
        ~Bound() { record.setBound(PICTURE_CACHE_BYTES, PICTURE_CACHE_FILES); }
    } bound{PictureUseRecord::of(folder)};
    bound.record.setBound(PICTURE_CACHE_BYTES, 1);

    makeTab(false);
    ASSERT_EQ(2, loadInTab(pageUrl("kwel", "bridge.html").toString()));
    const auto nameFavicon = [&](const char* path) {
        evaluateIn(view(),
                   "var icon = document.querySelector('link[rel=icon]');"
                   "if (!icon) { icon = document.createElement('link'); icon.rel = 'icon';"
                   "document.head.appendChild(icon); }"
                   "icon.href = '" +
                       QString::fromStdString(nginx.httpUrl(path)) + "'; 0");
    };
    nameFavicon("/files/shown.png");
    ASSERT_TRUE(waitUntil([&] { return tab->iconUrl() == fileOf("/files/shown.png"); }));
    nameFavicon("/files/text.png");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(fileOf("/files/text.png")); }));
    ASSERT_TRUE(QxCoreInner::waitForPicturePool(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(fileOf("/files/shown.png"), tab->iconUrl());
    EXPECT_TRUE(QFileInfo::exists(fileOf("/files/shown.png")));

    delete tab;
    tab = nullptr;
    QxCore::QxQNetCache later;
    bool done = false;
    later.setDoneFunc([&] { done = true; });
    later.load(QString::fromStdString(nginx.httpUrl("/files/later.png")), QString());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(QFileInfo::exists(fileOf("/files/shown.png")));
    EXPECT_TRUE(QFileInfo::exists(fileOf("/files/later.png")));
}

TEST_F(MainWebViewTest, AFaviconThatCannotBeFetchedKeepsTheTypeIcon)
{
    // The page names no favicon: the origin's "/favicon.ico" is asked for, and the emulator has none. Its answer
    // comes after the title has set the type icon.
    testsupport::FaultRule slow = testsupport::faultRule("kwel", "/favicon.ico", "delay");
    slow.delayMs = 300;
    emulator().addFault(slow);
    makeTab(false);
    ASSERT_EQ(2, loadInTab(pageUrl("kwel", "bridge.html").toString()));
    evaluateIn(view(), "document.title = 'report.xlsx'; 0");
    ASSERT_TRUE(waitUntil([&] { return tab->iconUrl() == ":global/tab_excel"; }));
    // Only once the fetch has begun does an empty pool mean that its late answer has come.
    ASSERT_TRUE(waitUntil([] { return countRequests("kwel", "GET", "/favicon.ico") > 0; }));
    ASSERT_TRUE(waitUntil([] { return QxCoreInner::CacheDataPool::instance().size() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(":global/tab_excel", tab->iconUrl());
}
