/*
 * Shows one tab as a row of separator, icon or loading movie, title, close control and separator.
 * The look comes from check, uncheck and setMovingVisible, which set a new style sheet on the
 * whole button. A click changes nothing here directly: it goes to QxMultiWindowsManager as showTab
 * or removeTab, and the window acts on it. Presses, moves and releases also travel on to the
 * parent strip.
 */
#include "ui/browser/qx_navigation_item.h"

#include "ui/browser/qx_multi_windows.h"
#include "ui/browser/qx_navigation_right_menu.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/qx_hline.h"
#include "ui/widgets/qx_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>

const int MIN_TAB_NAVI_WIDTH = QxStyle::dpiScaled(76);
const int MAX_TAB_NAVI_WIDTH = QxStyle::dpiScaled(230);
const int HOME_TAB_NAVI_WIDTH = QxStyle::dpiScaled(148);

namespace {

Q_LOGGING_CATEGORY(lcItem, "ostrel.ui.strip")

const int SEPARATOR_COLOUR = 0xE2E2E2;
const int ICON_SIDE = TAB_ICON_SIDE;

QString titleStyle(int colour)
{
    return QStringLiteral("QLabel#navigationItemTitle{%1}").arg(QxStyle::getFontStyle(QxStyle::dpiScaled(14), colour));
}

} // namespace

QxNavigationItem::QxNavigationItem(IQxTabWindow* tab, bool closable, QWidget* parent)
    : QWidget(parent),
      m_layout(new QHBoxLayout(this)),
      m_iconLabel(new QLabel(this)),
      m_titleLabel(new QLabel(this)),
      m_spacer(new QWidget(this)),
      m_closeButton(new QPushButton(this)),
      m_closable(closable),
      m_tab(tab),
      m_leftLine(new QxHLine(this, SEPARATOR_COLOUR)),
      m_rightLine(new QxHLine(this, SEPARATOR_COLOUR))
{
    m_layout->setContentsMargins(QxStyle::dpiScaledMargins(0, 9, 0, 0));
    m_layout->setSpacing(0);

    m_leftLine->setFixedSize(QxStyle::dpiScaledSize(1, 13));
    m_layout->addWidget(m_leftLine, 0, Qt::AlignVCenter);

    m_iconLabel->setObjectName(QStringLiteral("navigationItemIcon"));
    // Before scaling, the margins of 24 and 10 leave 50 - 34 = 16 for the picture.
    // setMovingVisible sets this size again after a drag, so the two places must agree.
    m_iconLabel->setFixedSize(QxStyle::dpiScaledSize(50, ICON_SIDE));
    m_iconLabel->setContentsMargins(QxStyle::dpiScaled(24), 0, QxStyle::dpiScaled(10), 0);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_iconLabel, 0, Qt::AlignVCenter);

    m_titleLabel->setObjectName(QStringLiteral("navigationItemTitle"));
    // A page's title is text, never markup for the label to parse and lay out.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum overrides the label's own, which would be the width of its text; without
    // it a long title would keep the button from narrowing.
    m_titleLabel->setMinimumWidth(1);
    m_titleLabel->setScaledContents(false);
    m_layout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);

    m_closeButton->setObjectName(QStringLiteral("navigationCloseLabel"));
    // The style sheet's margins of 10 on both sides leave 36 - 20 = 16 for the icon. This size too
    // is repeated in setMovingVisible.
    m_closeButton->setFixedSize(QxStyle::dpiScaledSize(36, ICON_SIDE));
    m_closeButton->setFlat(true);
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton#navigationCloseLabel{border:none;margin-left:%1px;"
                                                "margin-right:%1px;}"
                                                "QPushButton#navigationCloseLabel:hover{background:#FAFCFF;}"
                                                "QPushButton#navigationCloseLabel:pressed{background:#F7F9FC;}")
                                     .arg(QxStyle::dpiScaled(10)));
    m_layout->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    // Takes no room until setMovingVisible(false) widens it to hold the slot open.
    m_spacer->setFixedSize(0, 0);
    m_layout->addWidget(m_spacer, 0, Qt::AlignVCenter);

    m_rightLine->setFixedSize(QxStyle::dpiScaledSize(1, 13));
    m_layout->addWidget(m_rightLine, 0, Qt::AlignVCenter);

    setCloseIcon();
    m_loadingMovie = new QMovie(ICON_PREFIX + "qx_tiny_loading_new.gif", QByteArray(), this);
    m_loadingMovie->setScaledSize(QxStyle::dpiScaledSize(ICON_SIDE, ICON_SIDE));
    // Must run before the first check(), which puts this colour into the style sheet.
    caculateBackgroundColor();
    connect(m_closeButton, &QPushButton::clicked, this, &QxNavigationItem::onClicked);
}

// A hidden widget takes no room in the layout, so without a close control the title gains that
// width.
void QxNavigationItem::setCloseIcon()
{
    if (m_closable) {
        m_closeButton->setIcon(QIcon(ICON_PREFIX + "tab_close"));
        m_closeButton->setIconSize(QxStyle::dpiScaledSize(ICON_SIDE, ICON_SIDE));
    } else {
        m_closeButton->hide();
    }
}

void QxNavigationItem::caculateBackgroundColor()
{
    m_backgroundColour =
        m_tab && m_tab->tabType() == QX_TAB_WINDOW_HOME ? QStringLiteral("#FFFFFF") : QStringLiteral("#FAFAFA");
}

void QxNavigationItem::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

// A picture handed in is used as it is, and the path is merely remembered for getIcon. Without
// one, a path starting with a colon, Qt's mark for built-in resources, is loaded and scaled, while
// another path gives a null pixmap and so an empty icon.
void QxNavigationItem::setIcon(const QString& path, const QPixmap& picture)
{
    m_iconPath = path;
    if (!picture.isNull()) {
        m_iconPicture = picture;
    } else {
        // Only the application's own pictures are read here: title changes come often, and a file from outside
        // is never decoded on the GUI thread.
        if (path != m_decodedPath) {
            // Remembered before the outcome is known, so a path that yields no picture is not
            // tried again on the next call with the same path.
            m_decodedPath = path;
            m_decodedPicture = path.startsWith(QLatin1Char(':')) ? QPixmap(path) : QPixmap();
            if (!m_decodedPicture.isNull())
                m_decodedPicture = m_decodedPicture.scaled(QxStyle::dpiScaledSize(TAB_ICON_SIDE, TAB_ICON_SIDE),
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        m_iconPicture = m_decodedPicture;
    }
    m_iconLabel->setMovie(nullptr);
    m_iconLabel->setPixmap(m_iconPicture);
    // Stopped once a picture shows, so that a movie nobody sees does not keep decoding frames on
    // its timer.
    m_loadingMovie->stop();
}

void QxNavigationItem::setLoading()
{
    m_iconLabel->setMovie(m_loadingMovie);
    // Starting a movie that already runs does nothing, so repeated calls do not restart the
    // animation.
    m_loadingMovie->start();
}

void QxNavigationItem::check()
{
    m_checked = true;
    // setStyleSheet replaces the earlier sheet entirely, so the title's rule has to be appended
    // each time. The selected look has no bottom border, while uncheck draws one.
    setStyleSheet(QStringLiteral("QxNavigationItem{background:%1;margin-top:%2px;border-left:1px solid #DCDCDC;"
                                 "border-right:1px solid #DCDCDC;border-top:1px solid #DCDCDC;border-bottom:none;}")
                      .arg(m_backgroundColour)
                      .arg(QxStyle::dpiScaled(6)) +
                  titleStyle(0x484848));
    // The side borders already mark the edges of a selected button, so both separators go
    // transparent.
    setLinesColour(false, false);
}

void QxNavigationItem::uncheck(bool leftLine, bool rightLine)
{
    m_checked = false;
    setStyleSheet(QStringLiteral("QxNavigationItem{background:#F5F5F5;margin:0px;border-bottom:1px solid #DCDCDC;}") +
                  titleStyle(0x969696));
    setLinesColour(leftLine, rightLine);
}

// Separators are switched by alpha, 255 or 0, and not hidden: they keep their pixel of width, and
// the contents do not shift when the selection changes.
void QxNavigationItem::setLinesColour(bool leftLine, bool rightLine)
{
    const QString line = QStringLiteral("background:rgba(226, 226, 226, %1);");
    m_leftLine->setStyleSheet(line.arg(leftLine ? 255 : 0));
    m_rightLine->setStyleSheet(line.arg(rightLine ? 255 : 0));
}

// False empties the button while its ghost is dragged; true puts the contents back and leaves the
// button selected, whatever its state was before. The title is read from the page again because
// the label was cleared.
void QxNavigationItem::setMovingVisible(bool visible)
{
    m_movingVisible = visible;
    if (visible) {
        m_iconLabel->setFixedSize(QxStyle::dpiScaledSize(50, ICON_SIDE));
        m_closeButton->setFixedSize(QxStyle::dpiScaledSize(36, ICON_SIDE));
        setTitle(m_tab ? m_tab->title() : QString());
        m_spacer->setFixedSize(0, 0);
        m_spacer->hide();
        check();
    } else {
        m_iconLabel->setFixedSize(0, 0);
        m_closeButton->setFixedSize(0, 0);
        setTitle(QString());
        // With icon and close control at zero size, a spacer as wide as the button keeps the slot
        // from collapsing.
        m_spacer->setFixedSize(width(), QxStyle::dpiScaled(1));
        m_spacer->setAttribute(Qt::WA_StyledBackground);
        m_spacer->setStyleSheet(QStringLiteral("background:#F5F5F5;"));
        m_spacer->show();
        uncheck(true, true);
    }
}

IQxTabWindow* QxNavigationItem::getTabWindow() const
{
    return m_tab;
}

QString QxNavigationItem::getIcon() const
{
    return m_iconPath;
}

QPixmap QxNavigationItem::getIconPixmap() const
{
    return m_iconPicture;
}

// sender() is null unless a signal is being delivered, so a direct call removes nothing.
void QxNavigationItem::onClicked()
{
    if (sender() == m_closeButton)
        QxMultiWindowsManager::instance()->removeTab(m_tab);
}

void QxNavigationItem::paintEvent(QPaintEvent* event)
{
    // A QWidget subclass does not draw its style sheet's background and borders by itself; without
    // this call check and uncheck would not show on the button.
    QxStyle::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}

void QxNavigationItem::mousePressEvent(QMouseEvent* event)
{
    qCDebug(lcItem) << " item mousePressEvent";
    if (event->button() == Qt::LeftButton) {
        // The window is asked to show the page before clicked() goes out, so listeners run after
        // that request.
        QxMultiWindowsManager::instance()->showTab(m_tab);
        emit clicked();
    }
    // Left unaccepted, so the strip hears the press as well.
    QWidget::mousePressEvent(event);
}

void QxNavigationItem::mouseMoveEvent(QMouseEvent* event)
{
    qCDebug(lcItem) << " item mouseMoveEvent";
    // The base handler ignores the event, and Qt then passes it on to the parent strip.
    QWidget::mouseMoveEvent(event);
}

void QxNavigationItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu lives on the stack and has no parent: as a child of this button it would be
        // deleted with it if the tab closed meanwhile.
        QxNavigationRightMenu menu(nullptr, m_tab);
        // The tab may close while its menu shows (its page asked for it); this button then goes too.
        if (!MenuHelper::showPopup(this, event->pos() + QPoint(2, 2), &menu))
            return;
    }
    qCDebug(lcItem) << " item mouseReleaseEvent";
    QWidget::mouseReleaseEvent(event);
}

void QxNavigationItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The default handler would call mousePressEvent and so show the tab and emit clicked() a
    // second time. Accepting the event also keeps it from the strip.
    event->accept();
}
