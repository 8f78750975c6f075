// The browser window's small notices: the toast's place, time and restart, and the Edit menu's items acting on
// the focused text field or web page.

#include "ui/browser/qx_head_tip.h"
#include "ui/browser/shortcut_helper.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace uitest;

// The line edit in the anchor gets the focus before the toast appears, so a toast that took
// activation or focus would show as a changed focusWidget().
TEST(QxHeadTip, ShowsCentredBelowTheAnchorsTopWithoutTakingFocusAndRestartsItsTime)
{
    QWidget anchor;
    anchor.setGeometry(200, 150, 600, 400);
    auto* field = new QLineEdit(&anchor);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    QApplication::setActiveWindow(&anchor);
    field->setFocus();

    QxHeadTip tip(&anchor);
    const QString longText = QString::fromUtf8("已打开较多文档，请关闭部分文档后重试").repeated(2);
    tip.show(longText);
    EXPECT_TRUE(tip.isVisible());
    // A Qt::Popup window would become the active popup and draw keyboard and mouse input to
    // itself; a Qt::ToolTip window does not.
    EXPECT_EQ(Qt::ToolTip, tip.windowType());
    EXPECT_EQ(nullptr, QApplication::activePopupWidget());
    EXPECT_EQ(field, QApplication::focusWidget());
    const QLabel* text = nullptr;
    for (const QLabel* label : tip.findChildren<QLabel*>())
        if (label->text() == longText)
            text = label;
    ASSERT_NE(nullptr, text);
    // Only a lower bound: the toast must be at least 52 pixels wider than its label, so a long
    // text is not squeezed.
    EXPECT_GE(tip.width(), 16 + text->width() + 36);
    EXPECT_EQ(40, tip.height());
    const QPoint anchorTopLeft = anchor.mapToGlobal(QPoint(0, 0));
    // A window's pos() is in screen coordinates, hence mapToGlobal. 600 is the anchor's width: a
    // toast 400 wide starts 100 pixels right of the anchor's left edge.
    EXPECT_EQ(QPoint(anchorTopLeft.x() + (600 - tip.width()) / 2, anchorTopLeft.y() + 60), tip.pos());

    // A second toast, 800 ms into the first one's time, stays for its own full time.
    QTest::qWait(800);
    // Started before show(), so it covers the whole time the second toast is up. A timer still
    // running from the first show() would hide the toast about 800 ms early.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    tip.show(QStringLiteral("second"));
    EXPECT_TRUE(tip.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !tip.isVisible(); }));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceSecond.elapsed(), 1400);

    // It is reused, and hides again.
    tip.show(QStringLiteral("third"));
    EXPECT_TRUE(tip.isVisible());
    EXPECT_TRUE(waitUntil([&] { return !tip.isVisible(); }));
}

// The actions look up the focused widget when triggered, so one menu serves both fields, and the
// clipboard carries the text from source to target.
TEST(ShortcutHelper, EditItemsActOnTheFocusedTextField)
{
    QMenu menu;
    ShortcutHelper::setupEditShortcut(&menu);
    const QList<QAction*> actions = menu.actions();
    const struct {
        const char* title;
        QKeySequence::StandardKey key;
    } expected[] = {
        {"剪切", QKeySequence::Cut},  {"复制", QKeySequence::Copy}, {"粘贴", QKeySequence::Paste},
        {"撤销", QKeySequence::Undo}, {"重做", QKeySequence::Redo}, {"全选", QKeySequence::SelectAll},
    };
    // Must hold before the loop and the fixed indexes below, which would otherwise read past the
    // list.
    ASSERT_EQ(6, actions.size());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(QString::fromUtf8(expected[i].title), actions[i]->text());
        // keyBindings() gives every binding the platform has for the key, so an action carrying
        // just the first one fails where there are several.
        EXPECT_EQ(QKeySequence::keyBindings(expected[i].key), actions[i]->shortcuts());
    }
    QAction* cut = actions[0];
    QAction* copy = actions[1];
    QAction* paste = actions[2];
    QAction* undo = actions[3];
    QAction* redo = actions[4];
    QAction* selectAll = actions[5];

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* source = new QLineEdit(QStringLiteral("kwel text"), &window);
    auto* target = new QLineEdit(&window);
    layout->addWidget(source);
    layout->addWidget(target);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // focusWidget() finds a field only in the active window; without this the actions would have
    // nothing to act on.
    QApplication::setActiveWindow(&window);

    source->setFocus();
    selectAll->trigger();
    copy->trigger();
    EXPECT_EQ(QStringLiteral("kwel text"), QApplication::clipboard()->text());
    // Copy leaves the selection in place, so cut removes the whole text without another
    // select-all. Undo then brings it back and redo empties the field again.
    cut->trigger();
    EXPECT_EQ(QString(), source->text());
    undo->trigger();
    EXPECT_EQ(QStringLiteral("kwel text"), source->text());
    redo->trigger();
    EXPECT_EQ(QString(), source->text());

    target->setFocus();
    paste->trigger();
    EXPECT_EQ(QStringLiteral("kwel text"), target->text());

    // Without a focused widget nothing happens.
    target->clearFocus();
    window.setFocus();
    // A paste that still reached the target would double its text to "kwel textkwel text".
    paste->trigger();
    EXPECT_EQ(QStringLiteral("kwel text"), target->text());
}

class ShortcutHelperPageTest : public WebViewTest {};

TEST_F(ShortcutHelperPageTest, EditItemsReachTheFocusedPage)
{
    QMenu menu;
    ShortcutHelper::setupEditShortcut(&menu);
    ASSERT_EQ(2, load(pageUrl("account", "bridge.html")));
    // area is a global variable so that the later scripts can read its value; the closing true
    // gives evaluate a plain result.
    evaluate("var area = document.createElement('textarea'); area.value = 'page text';"
             "document.body.appendChild(area); area.focus(); true");
    // Text left from an earlier test could otherwise satisfy the wait after the copy.
    QApplication::clipboard()->clear();
    QApplication::setActiveWindow(window.get());
    // Where a click into the page puts the focus: the engine's widget inside its view.
    auto* engineView = view->findChild<QWebEngineView*>();
    ASSERT_NE(nullptr, engineView);
    engineView->setFocus();
    // isAncestorOf() is false for the view itself, so this waits until the focus has moved on to a
    // widget inside it.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && engineView->isAncestorOf(focus);
    }));

    // Select-all gets no wait of its own: its effect shows in what copy puts on the clipboard.
    menu.actions()[5]->trigger(); // 全选
    menu.actions()[1]->trigger(); // 复制
    EXPECT_TRUE(waitUntil([] { return QApplication::clipboard()->text() == QStringLiteral("page text"); }));
    menu.actions()[0]->trigger(); // 剪切
    // The page edits in another process, so the result is polled. Without seeing the area empty
    // first, the check after the paste could pass on the text from before the cut.
    EXPECT_TRUE(waitUntil([&] { return evaluate("area.value").toString().isEmpty(); }));
    menu.actions()[2]->trigger(); // 粘贴
    EXPECT_TRUE(waitUntil([&] { return evaluate("area.value").toString() == QStringLiteral("page text"); }));
}
