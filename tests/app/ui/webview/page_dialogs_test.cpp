// A page's alert, confirm, prompt and leave-page question in the program's own dialog: what the page receives
// for each answer, the check box from the page's second dialog on and what it stops, the moves that keep the
// stop and the one that lifts it, a page's megabyte of text, and the windows that a page opens by script, whose
// dialogs nobody sees.

#include "ui/webview/qx_page_dialog.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

using namespace uitest;

namespace {

const QString PAGE_TEXT = QStringLiteral("<b>a</b> & \"q\"\nsecond line");

QString origin(const std::string& role)
{
    const QUrl url = roleUrl(role, "");
    return url.scheme() + "://" + url.host() + ":" + QString::number(url.port());
}

PageDialogDriver::Action pressing(Qt::Key key)
{
    return [key](QxPageDialog* dialog) { PageDialogDriver::type(dialog, key); };
}

PageDialogDriver::Action typingIntoThePrompt(const QString& text)
{
    return [text](QxPageDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(nullptr, edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        PageDialogDriver::type(dialog, Qt::Key_Return);
    };
}

} // namespace

class PageDialogs : public WebViewTest {
protected:
    // Runs `call` (a dialog's function call) from a task of the page, and waits for what it returned, as text.
    // The page puts the answer into its title, which is read without a script: a script's result is waited for
    // in an event loop of its own, and one started while a dialog's loop is still on the stack would hold that
    // dialog's return to the engine, and so the page, until it gave up.
    QString ask(const QString& call)
    {
        const QString token = QStringLiteral("answer %1:").arg(++m_asked);
        evaluate("setTimeout(function () { document.title = '" + token + "' + String(" + call + "); }, 0); 0");
        QWebEngineView* engine = view->findChild<QWebEngineView*>();
        EXPECT_TRUE(waitUntil([&] { return engine->title().startsWith(token); }));
        return engine->title().mid(token.size());
    }

private:
    int m_asked = 0;
};

// One kind of dialog, asked four times by one page: the page's answer when the first dialog is accepted (a
// prompt: "typed" typed in), when the second is rejected, when the third is ticked and accepted (a prompt: as it
// came), and at the fourth, which does not show.
struct DialogKind {
    const char* name;
    const char* call; // "%1": the page's text
    QStringList buttons;
    const char* accepted;
    const char* rejected;
    const char* tickedAndAccepted;
    const char* stopped;
};

class PageDialogAnswers : public PageDialogs, public ::testing::WithParamInterface<DialogKind> {};

TEST_P(PageDialogAnswers, WhatThePageReceivesWithAndWithoutTheCheckBox)
{
    const DialogKind& kind = GetParam();
    const bool prompt = kind.name == std::string("prompt");
    const QString call =
        QString::fromUtf8(kind.call).arg(QString(PAGE_TEXT).replace("\n", "\\n").replace("\"", "\\\""));
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    PageDialogDriver driver;
    driver.then(prompt ? typingIntoThePrompt("typed") : pressing(Qt::Key_Return));
    driver.then(pressing(Qt::Key_Escape));
    driver.then(PageDialogDriver::stopAndAccept());

    EXPECT_EQ(kind.accepted, ask(call));
    EXPECT_EQ(kind.rejected, ask(call));
    EXPECT_EQ(kind.tickedAndAccepted, ask(call));
    EXPECT_EQ(kind.stopped, ask(call));

    ASSERT_EQ(3u, driver.shown.size());
    EXPECT_EQ(0, driver.stuck);
    for (size_t i = 0; i < driver.shown.size(); ++i) {
        SCOPED_TRACE(i);
        const PageDialogDriver::Shown& shown = driver.shown[i];
        EXPECT_EQ(origin("provider"), shown.title);
        // As the page wrote it: plain text, no markup.
        EXPECT_EQ(PAGE_TEXT, shown.message);
        EXPECT_EQ(kind.buttons, shown.buttons);
        // From the page's second dialog on.
        EXPECT_EQ(i > 0, shown.offersToStop);
        EXPECT_EQ(prompt ? "d<&>" : "", shown.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PageDialogAnswers,
    ::testing::Values(
        DialogKind{"alert", "alert(\"%1\")", {"确定"}, "undefined", "undefined", "undefined", "undefined"},
        DialogKind{"confirm", "confirm(\"%1\")", {"确定", "取消"}, "true", "false", "true", "false"},
        DialogKind{"prompt", "prompt(\"%1\", \"d<&>\")", {"确定", "取消"}, "typed", "null", "d<&>", "null"}),
    [](const ::testing::TestParamInfo<DialogKind>& info) { return std::string(info.param.name); });

// The stop holds across the page's own moves, to another origin too (a page that moves between two origins and
// asks at every stop would otherwise get its dialogs back at each move); a move to another origin after the
// user's click in the page lifts it, since the engine does not tell a page's move from the user's.
TEST_F(PageDialogs, OnlyAMoveToAnotherOriginAfterTheUsersClickShowsDialogsAgainAndTheCountStays)
{
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    PageDialogDriver driver;
    driver.then(pressing(Qt::Key_Return));
    driver.then(PageDialogDriver::stopAndAccept());
    ask("alert(1)");
    ask("alert(2)");
    ASSERT_EQ(2u, driver.shown.size());
    const auto movesItselfTo = [this](const QUrl& url) {
        const size_t before = loadStates.size();
        evaluate("location.href = '" + url.toString() + "'; 0");
        return waitForLoadEnd(loadStates, before);
    };

    // Another page of the same origin, and the page's own move to another origin: still stopped.
    ASSERT_EQ(2, load(pageUrl("provider", "frame.html")));
    EXPECT_EQ("false", ask("confirm(3)"));
    ASSERT_EQ(2, movesItselfTo(pageUrl("drive", "bridge.html")));
    EXPECT_EQ("false", ask("confirm(4)"));
    EXPECT_EQ(2u, driver.shown.size());

    clickElement(view, "document.body");
    driver.then(pressing(Qt::Key_Return));
    ASSERT_EQ(2, movesItselfTo(pageUrl("account", "bridge.html")));
    EXPECT_EQ("true", ask("confirm(5)"));
    ASSERT_EQ(3u, driver.shown.size());
    EXPECT_EQ(origin("account"), driver.shown[2].title);
    EXPECT_EQ("5", driver.shown[2].message);
    EXPECT_TRUE(driver.shown[2].offersToStop);
    EXPECT_EQ(0, driver.stuck);
}

// The engine asks before a page that wants to keep the user leaves it (once the user has touched it): in
// Chinese, and never once the page's dialogs are stopped, so that no page keeps its tab.
TEST_F(PageDialogs, TheLeavePageQuestionIsOursAndStoppedDialogsLeave)
{
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    evaluate("window.onbeforeunload = function (event) { event.preventDefault(); event.returnValue = 'stay'; };"
             " window.clicks = 0; document.body.onclick = function () { ++window.clicks; }; 0");
    // The engine asks only once the page has seen the user's click, which reaches it later than the call.
    const auto clickThePage = [this] {
        const int before = evaluate("window.clicks").toInt();
        clickElement(view, "document.body");
        return waitUntil([&] { return evaluate("window.clicks").toInt() > before; });
    };
    ASSERT_TRUE(clickThePage());
    const auto noDialogShows = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QxPageDialog*>(widget) && widget->isVisible())
                return false;
        return true;
    };

    PageDialogDriver driver;
    driver.then(pressing(Qt::Key_Escape));
    view->setUrl(pageUrl("provider", "bridge.html?left"));
    ASSERT_TRUE(waitUntil([&] { return driver.shown.size() == 1 && noDialogShows(); }));
    EXPECT_EQ(origin("provider"), driver.shown[0].title);
    EXPECT_EQ(QString::fromUtf8("要离开此网页吗？您所做的更改可能不会保存。"), driver.shown[0].message);
    EXPECT_EQ((QStringList{"离开", "取消"}), driver.shown[0].buttons);
    // 取消: the page stays.
    EXPECT_EQ("", evaluate("location.search").toString());

    // Stopped from the second dialog on: the next leave goes without asking.
    driver.then(PageDialogDriver::stopAndAccept());
    ask("alert('stop')");
    ASSERT_EQ(2u, driver.shown.size());
    ASSERT_TRUE(clickThePage());
    const size_t before = loadStates.size();
    view->setUrl(pageUrl("provider", "bridge.html?left"));
    ASSERT_EQ(2, waitForLoadEnd(loadStates, before));
    EXPECT_EQ("?left", evaluate("location.search").toString());
    EXPECT_EQ(2u, driver.shown.size());
    EXPECT_EQ(0, driver.stuck);
}

// A page's megabyte of text is not laid out whole (that would hold the program for seconds): the dialog shows
// its first 3000 characters, within the screen; a prompt's default text is cut alike.
TEST_F(PageDialogs, AMegabyteOfTextIsCutAndTheDialogStaysWithinTheScreen)
{
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    PageDialogDriver driver;
    driver.then(pressing(Qt::Key_Return));
    const QString answer =
        ask(R"(prompt('word '.repeat(200000), '\u4e00'.repeat(2999) + '\ud83d\ude00' + 'x'.repeat(1e6)))");
    ASSERT_EQ(1u, driver.shown.size());
    const PageDialogDriver::Shown& shown = driver.shown[0];
    EXPECT_EQ(QString("word ").repeated(600) + QString::fromUtf8("…"), shown.message);
    // Not half a character: the one that would straddle the cut goes whole.
    EXPECT_EQ(QString(QChar(0x4e00)).repeated(2999), shown.text);
    EXPECT_EQ(shown.text, answer);
    const QSize screen = QApplication::primaryScreen()->availableSize();
    EXPECT_LE(shown.size.height(), screen.height() / 2);
    EXPECT_LE(shown.size.width(), screen.width() / 2);
}

// A page may script the window it opened; that window is never shown, and its dialogs are answered at once
// (Qt's own boxes would show instead, one after another).
TEST_F(PageDialogs, TheDialogsOfAWindowThatAPageOpenedShowNothing)
{
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    std::vector<QString> shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
                shown.push_back(dialog->metaObject()->className());
                dialog->reject();
                return;
            }
    });
    closer.start(5);
    // Only a user's click opens a window.
    evaluate("window.answered = false; document.body.onclick = function () { var w = window.open('');"
             " window.answer = [w.alert('x'), w.confirm('y'), w.prompt('z')].map(String).join();"
             " window.answered = true; }; 0");
    clickElement(view, "document.body");
    ASSERT_TRUE(waitUntil([&] { return evaluate("window.answered").toBool(); }));
    EXPECT_EQ("undefined,false,null", evaluate("window.answer").toString());
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
}
