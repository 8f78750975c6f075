#include "ui/widgets/qx_hline.h"

#include "ui/widgets/qx_style.h"

#include <QPainter>
#include <QStyleOption>

QxHLine::QxHLine(QWidget* parent, int colour) : QWidget(parent), m_colour(colour)
{
    setStyleSheet(QStringLiteral("background : #%1;").arg(QxStyle::colourHex(m_colour)));
}

void QxHLine::paintEvent(QPaintEvent* event)
{
    // A QWidget subclass paints its style-sheet background only when asked to.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
