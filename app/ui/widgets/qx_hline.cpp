/*
 * Fills a widget with one colour through its style sheet.
 */
#include "ui/widgets/qx_hline.h"

#include "ui/widgets/qx_style.h"

QxHLine::QxHLine(QWidget* parent, int colour) : QWidget(parent), m_colour(colour)
{
    setStyleSheet(QStringLiteral("background : #%1;").arg(QxStyle::colourHex(m_colour)));
}

void QxHLine::paintEvent(QPaintEvent* event)
{
    // By default Qt draws no style sheet background for QWidget subclasses.
    QxStyle::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
