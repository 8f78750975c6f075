/*
 * Builds sizes, margins and style-sheet text for widgets. The size and margin helpers pass each
 * number through dpiScaled, while getFontStyle uses its font size as given, so callers scale it
 * first.
 */
#include "ui/widgets/qx_style.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

const QString ICON_PREFIX = QStringLiteral(":global/");

int QxStyle::dpiScaled(int value)
{
    return value;
}

QSize QxStyle::dpiScaledSize(int width, int height)
{
    return QSize(dpiScaled(width), dpiScaled(height));
}

QMargins QxStyle::dpiScaledMargins(int left, int top, int right, int bottom)
{
    return QMargins(dpiScaled(left), dpiScaled(top), dpiScaled(right), dpiScaled(bottom));
}

QString QxStyle::getFontStyle(int fontSize, int colour)
{
    return QStringLiteral("color:#%1;font-size:%2px").arg(colourHex(colour)).arg(fontSize);
}

QString QxStyle::colourHex(int colour)
{
    // The width of 4 pads but does not cut: 0x3C414B gives "3c414b" and 0xFF gives "00ff".
    return QStringLiteral("%1").arg(colour, 4, 16, QLatin1Char('0'));
}

void QxStyle::paintStyleSheetBackground(QWidget* widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}
