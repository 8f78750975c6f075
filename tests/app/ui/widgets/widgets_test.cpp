// The shell's small widgets: style texts, the round avatar, the line, the error page's reload button, the
// resource pictures, the pop-up menus and the Help menu.

#include "ui/widgets/menu_helper.h"
#include "ui/widgets/qx_hline.h"
#include "ui/widgets/qx_mask_label.h"
#include "ui/widgets/qx_style.h"
#include "ui/widgets/qx_web_error_page.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace uitest;

TEST(QxStyle, FontStyleWritesTheColourInLowerCaseHexOfAtLeastFourDigits)
{
    // The colour is padded to four digits, not six: 0xABC has three and comes out as "0abc", and 0
    // becomes "0000". Six-digit colours pass through unchanged apart from the lower case.
    const struct {
        int size;
        int colour;
        const char* style;
    } cases[] = {
        {16, 0x3C414B, "color:#3c414b;font-size:16px"}, {12, 0x626B84, "color:#626b84;font-size:12px"},
        {14, 0xABC, "color:#0abc;font-size:14px"},      {9, 0, "color:#0000;font-size:9px"},
        {20, 0xFFFFFF, "color:#ffffff;font-size:20px"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.style);
        EXPECT_EQ(QString(row.style), QxStyle::getFontStyle(row.size, row.colour));
    }
    EXPECT_EQ(QSize(3, 4), QxStyle::dpiScaledSize(3, 4));
    EXPECT_EQ(QMargins(1, 2, 3, 4), QxStyle::dpiScaledMargins(1, 2, 3, 4));
}

TEST(GlobalResources, EveryPictureLoadsByItsBaseName)
{
    // The last name has no suffix because the text after the prefix must match the resource's own
    // name exactly. A wrong name raises no error: QPixmap just stays null, which is why that is
    // what gets checked.
    for (const char* name :
         {"login_logo_background.png", "login_type_wechat.png", "login_type_wechat_selected.png", "login_type_ding.png",
          "login_type_ding_selected.png", "login_type_qq.png", "login_type_qq_selected.png", "login_type_phone.png",
          "login_type_phone_selected.png", "load_error"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QPixmap(ICON_PREFIX + name).isNull());
    }
    EXPECT_EQ(QSize(391, 445), QPixmap(":/global/login_logo_background.png").size());
    QMovie spinner(ICON_PREFIX + "qx_loading_new.gif");
    EXPECT_TRUE(spinner.isValid());
    // More than one frame shows that the file really is an animation and not a still picture.
    EXPECT_GT(spinner.frameCount(), 1);
}

TEST(QxMaskLabel, PaintsOnlyTheCircleOnTheShorterSide)
{
    QPixmap red(40, 40);
    red.fill(Qt::red);
    // The square size has no spare room. At 60 by 40 the side is 40, so the circle must lie in the
    // left 40 by 40 pixels, with its middle at (20, 20).
    for (const QSize size : {QSize(28, 28), QSize(60, 40)}) {
        SCOPED_TRACE(size.width());
        QxMaskLabel label(nullptr);
        label.resize(size);
        label.setPixmap(red);
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it has to be cleared before the alpha checks
        // below mean anything.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out DrawWindowBackground, which is on by default. With it the
        // widget's background would fill the corners and their alpha would no longer be 0.
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int side = std::min(size.width(), size.height());
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)}) {
            EXPECT_EQ(0, qAlpha(image.pixel(corner))) << corner.x() << "," << corner.y();
        }
        EXPECT_EQ(qRgb(255, 0, 0), image.pixel(side / 2, side / 2));
        // Nothing right of the circle's square.
        if (size.width() > side) {
            EXPECT_EQ(0, qAlpha(image.pixel(side + 2, side / 2)));
        }
    }
}

TEST(QxHLine, PaintsItsColour)
{
    QWidget window;
    auto* line = new QxHLine(&window, 0x1F69EB);
    line->setGeometry(0, 0, 30, 2);
    window.resize(40, 10);
    // grab() renders the window without showing it. The line covers x 0 to 29 and y 0 to 1, so
    // (15, 1) lies on it and (35, 5) lies on the bare window.
    const QImage image = window.grab().toImage();
    EXPECT_EQ(qRgb(0x1F, 0x69, 0xEB), image.pixel(15, 1));
    EXPECT_NE(qRgb(0x1F, 0x69, 0xEB), image.pixel(35, 5));
}

TEST(QxWebErrorPage, ReloadButtonAsksForAReload)
{
    QxWebErrorPage page(nullptr);
    page.resize(600, 450);
    page.show();
    // The spy must be connected before the click, as it records just the signals sent after its
    // creation.
    QSignalSpy reloads(&page, &QxWebErrorPage::sendReloadRequest);
    QPushButton* button = page.findChild<QPushButton*>();
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(QString::fromUtf8("重新加载"), button->text());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(1, reloads.count());
}

TEST(MenuHelper, PopsUpOnlyBelowAnAncestorWithAWindowAndDismissCloses)
{
    QMenu menu;
    menu.addAction("item");
    bool shown = false;
    QPoint shownAt;
    // Watches for the menu while showPopup blocks, and closes it.
    QTimer watcher;
    // showPopup runs the menu's own event loop, so this timer is the one way for the test to act
    // while the menu is open. Had one of the first two calls opened the menu, the timer would have
    // closed it and set shown.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (menu.isVisible()) {
            shown = true;
            shownAt = menu.pos();
            MenuHelper::dismissPopup(&menu);
        }
    });
    watcher.start(5);

    // A top-level widget is not asked for its own window, and an ancestor never shown has none.
    QWidget topLevel;
    topLevel.show();
    MenuHelper::showPopup(&topLevel, QPoint(5, 5), &menu);
    QWidget hidden;
    MenuHelper::showPopup(new QWidget(&hidden), QPoint(5, 5), &menu);
    EXPECT_FALSE(shown);

    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* child = new QWidget(&window);
    child->setGeometry(20, 30, 100, 50);
    window.show();
    // The child needs an ancestor with a window on screen, so the popup waits until the window is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MenuHelper::showPopup(child, QPoint(7, 9), &menu);
    EXPECT_TRUE(shown);
    // The child sits at (20, 30), so its point (7, 9) is (27, 39) in the window. The screen
    // position is asked of the child and not written as a number, since the platform may place the
    // window elsewhere.
    EXPECT_EQ(child->mapToGlobal(QPoint(7, 9)), shownAt);
    EXPECT_FALSE(menu.isVisible());
    // Dismissing a menu that is already closed must be harmless.
    MenuHelper::dismissPopup(&menu);
}

TEST(MenuHelper, AMenuClosesWhenItsWidgetIsHiddenOrDeletedWhileItShows)
{
    for (const bool deleteOwner : {false, true}) {
        SCOPED_TRACE(deleteOwner ? "deleted" : "hidden");
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        // QPointer turns null when the widget is destroyed, which lets the test ask afterwards
        // whether the owner is gone without touching freed memory.
        QPointer<QWidget> owner = new QWidget(&window);
        owner->setGeometry(20, 30, 100, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QMenu menu;
        menu.addAction("item");
        // From inside the menu's event loop, as a page's request to close its tab would come.
        QTimer goes;
        QObject::connect(&goes, &QTimer::timeout, [&] {
            if (!menu.isVisible())
                return;
            // Stopping first makes the hide or delete happen once, however many more ticks the
            // menu's loop would deliver.
            goes.stop();
            if (deleteOwner)
                owner->deleteLater();
            else
                window.hide();
        });
        goes.start(5);
        // Only a broken build gets here: the menu would otherwise hold the test.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, &menu, &QMenu::close);
        stuck.start(WAIT_MS);

        // The result tells the caller whether the owner outlived the menu: true after hiding,
        // false after deletion. After false the owner must not be used again.
        EXPECT_EQ(!deleteOwner, MenuHelper::showPopup(owner, QPoint(7, 9), &menu));
        // A single-shot timer is inactive once it has fired, so an active one shows that the menu
        // closed by itself and not through the fallback.
        EXPECT_TRUE(stuck.isActive()) << "the menu stayed open";
        EXPECT_EQ(deleteOwner, owner.isNull());
        EXPECT_FALSE(menu.isVisible());
    }
}

TEST(MenuHelper, HelpMenuMailsFeedbackAndShowsTheVersion)
{
    UrlCatcher catcher;
    // The handler has to be in place before the action is triggered, so that the mail address is
    // recorded by the catcher.
    ScopedUrlHandlers handlers(catcher, {"mailto"});
    QMenuBar bar;
    MenuHelper::setupHelpMenu(&bar);
    ASSERT_EQ(1, bar.actions().size());
    QMenu* help = bar.actions()[0]->menu();
    EXPECT_EQ(QString::fromUtf8("帮助"), help->title());
    const QList<QAction*> actions = help->actions();
    ASSERT_EQ(2, actions.size());
    EXPECT_EQ(QString::fromUtf8("反馈"), actions[0]->text());
    EXPECT_EQ(QString::fromUtf8("关于"), actions[1]->text());

    actions[0]->trigger();
    ASSERT_EQ(1u, catcher.urls.size());
    const QUrl mail = catcher.urls[0];
    EXPECT_EQ("mailto", mail.scheme());
    // The recipient travels in the query as "to". Full decoding makes the comparison independent
    // of how the spaces in the subject are escaped.
    EXPECT_EQ("to=" + QString::fromStdString(Deployment::feedbackMail()) + "&subject=zorv office doc feedback",
              mail.query(QUrl::FullyDecoded));

    // The catcher must exist before the action runs, because it collects the text of the box that
    // the action opens.
    MessageBoxCatcher boxes;
    actions[1]->trigger();
    EXPECT_EQ(std::vector<QString>{"v1.0"}, boxes.texts);
}
