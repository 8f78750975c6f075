/*
 * Paints the label's pixmap through a circular clip, and falls back on the base class's painting
 * when the pixmap is null.
 */
#include "ui/widgets/qx_mask_label.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QxMaskLabel::QxMaskLabel(QWidget* parent) : QxClickLabel(parent)
{}

void QxMaskLabel::paintEvent(QPaintEvent* event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QxClickLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // On a 60 × 40 label the side is 40, so the circle covers x from 0 to 40.
    const int side = std::min(width(), height());
    QPainterPath circle;
    circle.addEllipse(0, 0, side, side);
    painter.setClipPath(circle);
    painter.drawPixmap(rect(), picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
