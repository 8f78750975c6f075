#include "ui/widgets/qx_click_label.h"

#include <QMouseEvent>
#include <QPointer>

QxClickLabel::QxClickLabel(QWidget* parent) : QLabel(parent)
{}

void QxClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // What the click opens may run an event loop in which this label's window is deleted.
        const QPointer<QxClickLabel> self(this);
        emit clicked();
        if (!self)
            return;
    }
    QLabel::mouseReleaseEvent(event);
}
