#include "ui/widgets/qx_click_label.h"

#include <QMouseEvent>

QxClickLabel::QxClickLabel(QWidget* parent) : QLabel(parent)
{}

void QxClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
