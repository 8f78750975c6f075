// The web engine layer with real Chromium against the emulator's pages: the bridge from page to handler and
// back, the frame and origin checks, favicon notices, cookies and the user agent on the wire, the navigation and
// new-window hooks, load states, and the account server's login pages.

#include "core/path_mgr.h"
#include "ui/webview/qx_web_cookies.h"
#include "ui/webview/qx_web_profile.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QJsonArray>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QJsonDocument>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <functional>

#include <signal.h>

using namespace uitest;

namespace {

const std::string& recordedHeader(const testsupport::RecordedRequest& request, const char* name)
{
    static const std::string none;
    const std::string* value = request.header(name);
    return value ? *value : none;
}

// The last recorded GET of `target` on a role.
testsupport::RecordedRequest lastGet(const std::string& role, const std::string& target)
{
    testsupport::RecordedRequest found;
    for (const auto& request : emulator().requests(role))
        if (request.method == "GET" && request.target == target)
            found = request;
    return found;
}

} // namespace

class QxWebViewBridge : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        recordCalls("echo");
        recordCalls("frameCall");
    }
};

TEST_F(QxWebViewBridge, AllowedMainFrameRequestsReachTheirHandlerWhole)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QString object =
        QStringLiteral(R"({"method": "echo", "n": 7, "text": "它's \"q\"", "nested": {"a": [1, {}]}})");
    evaluate("send(" + object + "); sendBase64(" + object + "); 0");
    ASSERT_TRUE(waitForCalls("echo", 2));
    const QJsonObject expected = QJsonDocument::fromJson(object.toUtf8()).object();
    EXPECT_EQ(expected, calls["echo"][0]);
    EXPECT_EQ(expected, calls["echo"][1]);

    // A second handler for the same method changes nothing; an unknown method is dropped quietly.
    int replaced = 0;
    view->addJsHandler("echo", [&](const QJsonObject&) { ++replaced; });
    evaluate("send({method: 'echo'}); send({method: 'nobody'}); 0");
    ASSERT_TRUE(waitForCalls("echo", 3));
    EXPECT_EQ(0, replaced);
}

// A view whose page's renderer ended (it crashed, or the program ended it) and that then goes leaves the views
// that come later their scripts, the bridge among them. Qt keeps what it needs to reach a frame's scripts by the
// frame's address: clearing the scripts of a page without a renderer kept that for a frame that then went, and a
// later frame at the same address had its scripts sent nowhere.
TEST_F(QxWebViewBridge, AViewWhosePagesRendererEndedLeavesTheLaterViewsTheirBridge)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // A window of its own for each round.
            TearDown();
            SetUp();
        }
        ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
        ASSERT_EQ(QString("function"), evaluate("typeof window.cefQuery").toString());
        QWebEnginePage* page = view->findChild<QWebEngineView*>()->page();
        bool ended = false;
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, [&] { ended = true; });
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL));
        ASSERT_TRUE(waitUntil([&] { return ended; }));
    }
}

TEST_F(QxWebViewBridge, ProviderFramesAndPagesAreNotHeard)
{
    // An outside iframe in an allowed page calls as soon as it loads, then reports that it did.
    emulator().clearRequests();
    const std::string frame = emulator().url("provider") + "/pages/frame.html";
    const QUrl page =
        pageUrl("kwel", "bridge.html?frame=" + QUrl::toPercentEncoding(QString::fromStdString(frame)).toStdString());
    ASSERT_EQ(2, load(page));
    ASSERT_TRUE(waitUntil([] {
        for (const auto& request : emulator().requests("provider"))
            if (request.target == "/pages/report")
                return true;
        return false;
    }));
    sendBarrier();
    EXPECT_TRUE(calls["frameCall"].empty());

    // The same page served from the outside origin is heard by nobody, its favicon notice included (the
    // application would fetch what it names), and it gets no default favicon either.
    view->setNeedGetFavicon(true);
    int faviconNotices = 0;
    QObject::connect(view, &QxWebView::sendFaviconReady, [&] { ++faviconNotices; });
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    evaluate("send({method: 'frameCall'}); sendBase64({method: 'frameCall'});"
             "cefQuery({_native_client_api_request: callText({method: '_native_client_api_method_favicon_changed',"
             " url: 'https://provider.localhost/icon.png'})}); 0");
    // A barrier of the service's own page: the notices posted before it have been dropped by then.
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    sendBarrier();
    EXPECT_TRUE(calls["frameCall"].empty());
    EXPECT_EQ(1, faviconNotices); // the service page's default one
    EXPECT_EQ(QUrl(QString::fromStdString(emulator().url("kwel")) + "/favicon.ico"), view->faviconUrl());
}

TEST_F(QxWebViewBridge, CallbackArgumentsArriveExactly)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QString texts[] = {
        "it's",
        "back\\slash",
        "\\'",
        "cr\rlf\n",
        QString::fromUtf8("line\u2028para\u2029"),
        QString::fromUtf8("漢字 é 😀"),
        "%1 %2 ')//",
        "",
    };
    int expected = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(view->callbackToJS("record", text, false));
        EXPECT_EQ(text, evaluate(QStringLiteral("window.received[%1]").arg(expected++)).toString());
        ASSERT_TRUE(view->callbackToJS("window.record", text, true));
        EXPECT_EQ(text,
                  evaluate(QStringLiteral("new TextDecoder().decode(Uint8Array.from(atob(window.received[%1]),"
                                          " function (c) { return c.charCodeAt(0); }))")
                               .arg(expected++))
                      .toString());
    }
    for (const char* name : {"a;b", "f(1)//", "%2x", "record('x');record", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(view->callbackToJS(name, "x", false));
        EXPECT_FALSE(view->callbackToJSWithJson(name, QJsonDocument(QJsonArray{1})));
    }
    ASSERT_TRUE(view->callbackToJSWithJson("record", QJsonDocument(QJsonArray{QJsonObject{{"function", "x'\u2028"}}})));
    EXPECT_EQ(QString::fromUtf8("x'\u2028"),
              evaluate(QStringLiteral("window.received[%1][0].function").arg(expected++)));
    EXPECT_EQ(expected, evaluate("window.received.length").toInt());
}

TEST_F(QxWebViewBridge, FaviconNoticesFollowTheLinkHref)
{
    view->setNeedGetFavicon(true);
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QString origin = QString::fromStdString(emulator().url("kwel"));
    // The page names no icon: the default one.
    EXPECT_EQ(QUrl(origin + "/favicon.ico"), view->faviconUrl());

    std::vector<QUrl> notices;
    QObject::connect(view, &QxWebView::sendFaviconReady, [&] { notices.push_back(view->faviconUrl()); });
    evaluate("var link = document.createElement('link'); link.rel = 'icon'; link.href = '/pages/a.png';"
             "document.head.appendChild(link); 0");
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    evaluate("link.href = '/pages/b.png'; 0");
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    evaluate("link.type = 'image/png'; link.setAttribute('sizes', '16x16'); 0");
    sendBarrier();
    EXPECT_EQ((std::vector<QUrl>{QUrl(origin + "/pages/a.png"), QUrl(origin + "/pages/b.png")}), notices);

    // Switched off, notices change nothing.
    view->setNeedGetFavicon(false);
    evaluate("link.href = '/pages/c.png'; 0");
    sendBarrier();
    EXPECT_EQ(2u, notices.size());
}

TEST_F(QxWebViewBridge, CookiesAndUserAgentOnTheWire)
{
    const QString domain = QString::fromStdString(Deployment::cookieDomain());
    ASSERT_FALSE(domain.isEmpty());
    ASSERT_TRUE(QxWebView::setCookie(QxWebCookies::SESSION_COOKIE_NAME, "sid-ada-0001", domain));
    ASSERT_TRUE(QxWebView::setCookie(QxWebCookies::AGENT_COOKIE_NAME, "WkFST1ZP/1.0+=", domain));
    EXPECT_FALSE(QxWebView::setCookie("zorv_sid", "a;b=c", domain));
    EXPECT_FALSE(QxWebView::setCookie("zorv_sid", "a\r\nSet-Cookie: x", domain));
    EXPECT_FALSE(QxWebView::setCookie("bad name", "x", domain));

    ASSERT_EQ(2, load(pageUrl("drive", "bridge.html?cookies")));
    const auto withCookies = lastGet("drive", "/pages/bridge.html?cookies");
    const std::string cookies = recordedHeader(withCookies, "Cookie");
    EXPECT_NE(std::string::npos, cookies.find("zorv_sid=sid-ada-0001")) << cookies;
    EXPECT_NE(std::string::npos, cookies.find("zarovo=WkFST1ZP/1.0+=")) << cookies;
    const std::string agent = recordedHeader(withCookies, "User-Agent");
    EXPECT_EQ(" Nubo/1.1 (00001)", agent.substr(agent.size() - 17)) << agent;
    EXPECT_EQ("Nubo/1.1 (00001)", GLOBAL_APPLICATION_NAME_FOR_USER_AGENT);
    // The outside site gets none of them.
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html?cookies")));
    EXPECT_EQ("", recordedHeader(lastGet("provider", "/pages/bridge.html?cookies"), "Cookie"));

    QxWebCookies::removeSessionCookies(domain);
    ASSERT_EQ(2, load(pageUrl("drive", "bridge.html?removed")));
    EXPECT_EQ("", recordedHeader(lastGet("drive", "/pages/bridge.html?removed"), "Cookie"));
}

TEST_F(QxWebViewBridge, TitlesAndTheProfileFolder)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    EXPECT_EQ("bridge", view->title());
    QWebEngineView* engineView = view->findChild<QWebEngineView*>();
    ASSERT_NE(nullptr, engineView);
    EXPECT_TRUE(engineView->isVisible());
    EXPECT_EQ(view->size(), engineView->size());
    // An untitled page has an empty title, never its address.
    const size_t before = loadStates.size();
    view->loadHtml("<p>untitled</p>", pageUrl("kwel", "untitled.docx?icontype=pic"));
    ASSERT_TRUE(waitUntil([&] { return loadStates.size() >= before + 2; }));
    EXPECT_EQ("", view->title());

    // Every view shares one profile, kept in the application folder and readable by the user alone.
    const QFileInfo folder(QxWebProfile::storageFolderPath());
    EXPECT_EQ(PathMgr::getAppFolderPath() + "/webengine", folder.filePath());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ExeUser,
              folder.permissions());
    EXPECT_EQ(QxWebProfile::instance()->persistentStoragePath(), folder.filePath());
}

TEST_F(QxWebViewBridge, InspectorShowsItsPopUpAndTheDeveloperTools)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    view->showInspector();
    ASSERT_TRUE(waitUntil([&] {
        return evaluate("document.querySelector('._native_client_api_inspector_iframe_class')"
                        ".contentDocument.querySelector('._native_client_api_inspector_iframe_div_class').textContent")
            .toString()
            .startsWith(QString::fromUtf8("右键这片区域可以通过菜单弹出网页检查器"));
    }));
    QWidget* inspector = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QString::fromUtf8("网页检查器"))
            inspector = widget;
    ASSERT_NE(nullptr, inspector);
    // A child window of the view's: it keeps no program alive once the program's own windows have closed.
    EXPECT_NE(nullptr, inspector->parentWidget());
    // Its close button closes it, and it opens again.
    QCloseEvent close;
    QApplication::sendEvent(inspector->windowHandle(), &close);
    EXPECT_FALSE(inspector->isVisible());
    view->showInspector();
    EXPECT_TRUE(inspector->isVisible());
    // It closes with its view's window.
    window->close();
    EXPECT_FALSE(inspector->isVisible());
    // And goes with its view.
    QPointer<QWidget> watched(inspector);
    window.reset();
    EXPECT_TRUE(watched.isNull());
}

namespace {

// Right-clicks `view` at `pos` and returns the texts of the context menu that comes, "-" for a separator; the
// menu is closed.
QStringList contextMenuOf(QxWebView* view, const QPoint& pos)
{
    QWidget* input = view->findChild<QWebEngineView*>()->focusProxy();
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, pos);
    QMenu* menu = nullptr;
    if (!waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; })) {
        ADD_FAILURE() << "no context menu";
        return {};
    }
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    menu->close();
    return texts;
}

} // namespace

TEST_F(QxWebViewBridge, TheContextMenuIsTheEnginesInChineseWithoutWhatDoesNothingHere)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    // Outside the browser window's tabs there is no inspector to open.
    EXPECT_EQ((QStringList{"后退", "前进", "重新加载"}), contextMenuOf(view, QPoint(300, 300)));
    view->setInspectable(true);
    EXPECT_EQ((QStringList{"后退", "前进", "重新加载", "-", "检查"}), contextMenuOf(view, QPoint(300, 300)));

    // A text field's menu.
    const size_t before = loadStates.size();
    view->loadHtml("<input value='kwel' style='position:absolute;left:0;top:0;width:300px;height:40px'>",
                   pageUrl("kwel", "field.html"));
    ASSERT_TRUE(waitUntil([&] { return loadStates.size() >= before + 2; }));
    const QStringList field = contextMenuOf(view, QPoint(20, 20));
    EXPECT_TRUE(field.contains("粘贴")) << field.join(", ").toStdString();
    for (const QString& text : field)
        EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]"))) << text.toStdString();
}

class QxWebViewHooks : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        view->setHandleRedirectionFunc([this](bool isMainFrame, const QString& url) {
            asked.push_back(url);
            if (url.contains("refused"))
                return HandleRedirectionCancel;
            if (url.contains("odd"))
                return static_cast<HandleRedirectionResult>(5);
            if (url.contains("external"))
                return HandleRedirectionOpenInSystemBrowser;
            return HandleRedirectionAllow;
        });
    }

    std::vector<QString> asked;
};

TEST_F(QxWebViewHooks, RefusedNavigationsReportNoLoadState)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    for (const char* page : {"refused.html", "odd.html"}) {
        SCOPED_TRACE(page);
        const size_t before = loadStates.size();
        const size_t askedBefore = asked.size();
        evaluate(QStringLiteral("location.href = '/pages/%1'; 0").arg(page));
        ASSERT_TRUE(waitUntil([&] { return asked.size() > askedBefore; }));
        sendBarrier();
        EXPECT_EQ(before, loadStates.size());
        EXPECT_FALSE(view->isLoading());
        EXPECT_EQ(QString("bridge"), view->title());
    }
    // The next accepted load still reports its start and end.
    const size_t before = loadStates.size();
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html?after")));
    const std::vector<int> all = statuses();
    EXPECT_EQ((std::vector<int>{0, 2}), std::vector<int>(all.begin() + before, all.end()));
    EXPECT_EQ(pageUrl("kwel", "bridge.html?after"), loadStates[before].url);
}

TEST_F(QxWebViewHooks, AnswerTwoOpensOnlyWebUrlsInTheSystemBrowser)
{
    UrlCatcher catcher;
    ScopedUrlHandlers handlers(catcher, {"https", "http", "file"});
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QUrl outside = pageUrl("provider", "external.html");
    evaluate("location.href = '" + outside.toString() + "'; 0");
    ASSERT_TRUE(waitUntil([&] { return !catcher.urls.empty(); }));
    EXPECT_EQ(std::vector<QUrl>{outside}, catcher.urls);

    // A file URL is refused before the hook is asked.
    const size_t askedBefore = asked.size();
    MessageCatcher messages;
    view->setUrl(QUrl("file:///etc/external.conf"));
    ASSERT_TRUE(waitUntil([&] { return messages.count({"refused a navigation of scheme", "file"}) > 0; }));
    sendBarrier();
    EXPECT_EQ(askedBefore, asked.size());
    EXPECT_EQ(std::vector<QUrl>{outside}, catcher.urls);
}

// Only http, https, data:, blob:, about:blank and about:srcdoc reach a hook; any other scheme goes neither to the
// hook nor to the desktop, from a user's click or from a script, in the page or in one of its frames, and the page
// stays as it was.
TEST_F(QxWebViewHooks, OtherSchemesReachNeitherTheHookNorTheDesktop)
{
    EXPECT_EQ(QWebEngineSettings::DisallowUnknownUrlSchemes,
              QxWebProfile::instance()->settings()->unknownUrlSchemePolicy());
    UrlCatcher catcher;
    ScopedUrlHandlers handlers(catcher, {"smb", "mailto", "ostrel-test"});
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    // The engine's own word that it is done with a navigation, reported to the application or not.
    int engineLoadEnds = 0;
    QObject::connect(view->findChild<QWebEngineView*>()->page(), &QWebEnginePage::loadFinished,
                     [&] { ++engineLoadEnds; });
    evaluate("var frame = document.createElement('iframe'); frame.id = 'inner';"
             "frame.style = 'position: fixed; left: 0; top: 100px; width: 400px; height: 80px';"
             "frame.srcdoc = '<a id=\"in\" href=\"#\" style=\"display: block; height: 40px\""
             " onclick=\"parent.frameClicks = (parent.frameClicks || 0) + 1\">in a frame</a>';"
             "document.body.appendChild(frame);"
             "var link = document.getElementById('link');"
             "link.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 40px; display: block'; 0");
    ASSERT_TRUE(waitUntil(
        [&] { return evaluate("!!(frame.contentDocument && frame.contentDocument.getElementById('in'))").toBool(); }));
    const size_t statesBefore = loadStates.size();
    const size_t askedBefore = asked.size();
    for (const QString& url :
         QStringList{"smb://files.example/share", "mailto:someone@example.com", "ostrel-test:anything"}) {
        SCOPED_TRACE(url.toStdString());
        // A frame's navigation to such a scheme leaves no trace at all: that way waits for its click only, and
        // what it might have set off shows by the time the next way is done.
        struct Way {
            const char* name;
            std::function<void()> go;
            bool waitsForTheClick;
        };
        const Way ways[] = {
            {"a click on a link",
             [&] {
                 evaluate("link.href = '" + url + "'; 0");
                 clickElement(view, "link");
             },
             false},
            {"a click in a frame",
             [&] {
                 evaluate("frame.contentDocument.getElementById('in').href = '" + url + "'; 0");
                 clickElement(view, "frame.contentDocument.getElementById('in')");
             },
             true},
            {"a script", [&] { evaluate("location.href = '" + url + "'; 0"); }, false},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const int endsBefore = engineLoadEnds;
            const int clicksBefore = evaluate("window.frameClicks || 0").toInt();
            way.go();
            ASSERT_TRUE(waitUntil([&] {
                if (asked.size() > askedBefore || !catcher.urls.empty())
                    return true;
                return way.waitsForTheClick ? evaluate("window.frameClicks || 0").toInt() > clicksBefore
                                            : engineLoadEnds > endsBefore;
            }));
            sendBarrier();
            EXPECT_EQ(askedBefore, asked.size());
            EXPECT_TRUE(catcher.urls.empty());
        }
    }
    // The page is as it was: no load began or failed, and the same document still answers.
    EXPECT_EQ(statesBefore, loadStates.size());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(QString("bridge"), view->title());
    EXPECT_TRUE(evaluate("!!document.getElementById('inner')").toBool());
}

// Pages open windows only from a user's action: a script alone opens none, however often it asks. What a click
// opens goes to the new-window hook, or, unhandled, to the system browser; blank windows reach neither.
TEST_F(QxWebViewHooks, NewWindowsComeOnlyFromAClickAndGoToTheHookOrTheSystemBrowser)
{
    EXPECT_FALSE(QxWebProfile::instance()->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    UrlCatcher catcher;
    ScopedUrlHandlers handlers(catcher, {"https", "http"});
    std::vector<QString> windows;
    int answer = HandleNewWebViewHandled;
    view->setHandleNewWebViewFunc([&](const QString& url) {
        windows.push_back(url);
        return static_cast<HandleNewWebViewResult>(answer);
    });
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QString target = pageUrl("kwel", "bridge.html?window").toString();

    evaluate("for (var i = 0; i < 5; ++i) window.open('" + target + "&script' + i); 0");
    for (const QString& blank : QStringList{"about:blank", "ABOUT:BLANK"})
        clickNewWindowLink(view, blank);
    clickNewWindowLink(view, target);
    ASSERT_TRUE(waitUntil([&] { return !windows.empty(); }));
    sendBarrier();
    EXPECT_EQ(std::vector<QString>{target}, windows);
    EXPECT_TRUE(catcher.urls.empty());

    // Not handled: the system browser gets it; a click on a button whose handler calls window.open counts too.
    answer = HandleNewWebViewNotHandled;
    evaluate("var b = document.createElement('button'); b.id = 'opener'; b.textContent = 'open';"
             "b.style = 'position: fixed; left: 0; top: 60px; width: 120px; height: 40px';"
             "b.onclick = function () { window.open('" +
             target + "&button'); }; document.body.appendChild(b); 0");
    clickElement(view, "document.getElementById('opener')");
    ASSERT_TRUE(waitUntil([&] { return !catcher.urls.empty(); }));
    EXPECT_EQ(std::vector<QUrl>{QUrl(target + "&button")}, catcher.urls);
    EXPECT_EQ(2u, windows.size());
    // No load of the view itself came of it.
    EXPECT_EQ((std::vector<int>{0, 2}), statuses());
}

TEST_F(QxWebViewBridge, FailedLoadsAndReloadBeforeAnyFinish)
{
    // A port where nothing listens: the connection is refused at once.
    const QUrl closed("https://kwel.localhost:1/pages/bridge.html");
    ASSERT_EQ(3, load(closed));
    EXPECT_EQ(closed, loadStates.back().url);
    EXPECT_FALSE(loadStates.back().errorString.isEmpty());
    // Not an origin of the service: no favicon of the application's.
    EXPECT_TRUE(view->faviconUrl().isEmpty());

    // Nothing finished yet, so reload loads the page URL again.
    const size_t before = loadStates.size();
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return loadStates.size() >= before + 2; }));
    EXPECT_EQ(0, loadStates[before].status);
    EXPECT_EQ(closed, loadStates[before].url);
    EXPECT_EQ(3, loadStates[before + 1].status);
}

class QxWebViewLoginPages : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        for (const char* method : {"verifyCallback", "loginCallback", "jsSkipWaiting"})
            recordCalls(method);
        // As the login tab answers: the functions it offers, handed to the page's callback as raw JSON.
        view->addJsHandler("getFunctionList", [this](const QJsonObject& request) {
            QJsonArray list;
            for (const char* name : {"verifyCallback", "doubleCheckCallback", "jsSkipWaiting"})
                list.append(QJsonObject{{"function", name}});
            view->callbackToJSWithJson(request.value("callback").toString(), QJsonDocument(list));
        });
    }
};

TEST_F(QxWebViewLoginPages, QrPageSignsInWithTheScannedTicket)
{
    ASSERT_EQ(2, load(roleUrl("account", "/v1/qrcodelogin?accessid=804391527&qrcodetype=miniprogram")));
    ASSERT_TRUE(waitForCalls("jsSkipWaiting"));
    ASSERT_TRUE(waitUntil([&] {
        return evaluate("document.documentElement.getAttribute('data-functions')").toString() ==
            "verifyCallback doubleCheckCallback jsSkipWaiting";
    }));
    EXPECT_TRUE(calls["verifyCallback"].empty());

    emulator().control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-ada-0001"}});
    ASSERT_TRUE(waitForCalls("verifyCallback"));
    EXPECT_EQ("ssid-ada-0001", calls["verifyCallback"][0].value("ssid").toString());
}

// The account page reads as the service's: its tabs choose how to sign in (a password hands back a ticket, a
// text-message code a login code), its refusals are the login window's Chinese texts, and "hide=back" hides
// its back button.
TEST_F(QxWebViewLoginPages, AccountFormHandsBackATicketOrACode)
{
    ASSERT_EQ(2, load(roleUrl("account", "/v1/accountlogin?hide=back")));
    ASSERT_TRUE(waitForCalls("jsSkipWaiting"));
    const QString shown = QStringLiteral("getComputedStyle(document.getElementById('%1')).display !== 'none'");
    EXPECT_FALSE(evaluate(shown.arg("back")).toBool());
    EXPECT_FALSE(evaluate("document.body.innerText").toString().contains(QStringLiteral("randCode")));
    const QString errorText = QStringLiteral("document.getElementById('error').textContent");

    const QString submit = QStringLiteral("document.getElementById('account').value = '%1';"
                                          "document.getElementById('password').value = '%2';"
                                          "document.getElementById('submit').click(); 0");
    evaluate(submit.arg("ada", "wrong"));
    ASSERT_TRUE(waitUntil([&] { return !evaluate(errorText).toString().isEmpty(); }));
    EXPECT_EQ(QString::fromUtf8("账号或密码错误"), evaluate(errorText).toString());
    evaluate(submit.arg("ada", "Ada-passw0rd"));
    ASSERT_TRUE(waitForCalls("verifyCallback"));

    evaluate("document.getElementById('tab-sms').click(); 0");
    EXPECT_FALSE(evaluate(shown.arg("form")).toBool());
    EXPECT_TRUE(evaluate(shown.arg("sms-form")).toBool());
    evaluate("document.getElementById('phone').value = '13800000001';"
             "document.getElementById('send-code').click(); 0");
    ASSERT_TRUE(waitUntil([&] { return evaluate("document.getElementById('send-code').disabled").toBool(); }));
    ASSERT_TRUE(waitUntil([&] {
        return evaluate("document.getElementById('send-code').textContent").toString().contains(QStringLiteral("秒"));
    }));
    evaluate("document.getElementById('smscode').value = '135790';"
             "document.getElementById('sms-submit').click(); 0");
    ASSERT_TRUE(waitUntil([&] { return evaluate(errorText).toString() == QString::fromUtf8("验证码错误"); }));
    evaluate("document.getElementById('smscode').value = '246810';"
             "document.getElementById('sms-submit').click(); 0");
    ASSERT_TRUE(waitForCalls("loginCallback"));

    const QString ssid = calls["verifyCallback"][0].value("ssid").toString();
    const QString randCode = calls["loginCallback"][0].value("randCode").toString();
    EXPECT_FALSE(ssid.isEmpty());
    EXPECT_FALSE(randCode.isEmpty());
    EXPECT_NE(ssid, randCode);
    EXPECT_EQ(1u, calls["verifyCallback"].size());
}
