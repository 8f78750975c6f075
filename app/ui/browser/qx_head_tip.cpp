/*
 * Measures, places and shows the toast anew on each show(), then lets a timer hide it. The timer
 * id is the state that show() and timerEvent() share: 0 means that no countdown is running.
 */
#include "ui/browser/qx_head_tip.h"

#include "ui/widgets/qx_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>

namespace {

const int SHOW_MS = 1500;

} // namespace

QxHeadTip::QxHeadTip(QWidget* parent)
    : QWidget(parent),
      m_anchor(parent),
      m_textLabel(new QLabel(this)),
      m_iconLabel(new QLabel(this)),
      m_layout(new QHBoxLayout(this))
{
    // A pop-up would grab the pointer and the keyboard on X11; a tool tip shown without activation takes
    // neither.
    setWindowFlags(windowFlags() | Qt::ToolTip);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedHeight(QxStyle::dpiScaled(40));

    m_layout->setContentsMargins(QxStyle::dpiScaledMargins(12, 12, 12, 12));
    m_layout->setSpacing(QxStyle::dpiScaled(12));
    m_iconLabel->setFixedSize(QxStyle::dpiScaledSize(16, 16));
    m_layout->addWidget(m_iconLabel);
    m_layout->addWidget(m_textLabel);
    applyTextStyle();
    setStyleSheet(
        QStringLiteral("QxHeadTip{ background: #FFFFFF; border: %1px solid #D0D2D9;}").arg(QxStyle::dpiScaled(1)));
}

void QxHeadTip::applyTextStyle()
{
    m_textLabel->setStyleSheet(
        QStringLiteral("font-size: %1px; color: #3C414B; text-align: center;").arg(QxStyle::dpiScaled(14)));
}

void QxHeadTip::show(const QString& text)
{
    // Drops the running countdown, or the earlier call's timer would hide the new text too soon.
    if (isVisible() && m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    m_textLabel->setText(text);
    m_textLabel->adjustSize();
    const QSize iconSize = QxStyle::dpiScaledSize(16, 16);
    m_iconLabel->setPixmap(
        QPixmap(ICON_PREFIX + "head_warn_tip").scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    applyTextStyle();
    // The 36 is the two side margins and the gap, 12 each: at scale 1 a text 200 wide gives 16 +
    // 200 + 36 = 252.
    setMinimumWidth(m_iconLabel->width() + m_textLabel->width() + QxStyle::dpiScaled(36));

    const QPoint anchorTopLeft = m_anchor ? m_anchor->mapToGlobal(QPoint(0, 0)) : QPoint();
    const int anchorWidth = m_anchor ? m_anchor->width() : width();
    adjustSize();
    // The width must be final before this line, hence adjustSize() above. An anchor 1000 wide and
    // a toast 252 wide give an offset of (1000 - 252) / 2 = 374.
    setGeometry(anchorTopLeft.x() + (anchorWidth - width()) / 2, anchorTopLeft.y() + QxStyle::dpiScaled(60), width(),
                height());
    raise();
    QWidget::show();
    m_timerId = startTimer(SHOW_MS, Qt::CoarseTimer);
}

void QxHeadTip::timerEvent(QTimerEvent*)
{
    if (!m_textLabel->isVisible())
        return;
    // Qt timers repeat until killed, so this makes the countdown a single shot.
    killTimer(m_timerId);
    m_timerId = 0;
    hide();
}

void QxHeadTip::paintEvent(QPaintEvent* event)
{
    QxStyle::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
