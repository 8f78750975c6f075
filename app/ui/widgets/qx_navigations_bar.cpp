/*
 * Leaves mouse moves to QWidget, which ignores them so that they go on to the parent, but accepts
 * double-clicks, which stop here.
 */
#include "ui/widgets/qx_navigations_bar.h"

#include <QMouseEvent>

QxNavigationsBar::QxNavigationsBar(QWidget* parent) : QWidget(parent), m_parent(parent)
{}

void QxNavigationsBar::onShowMax()
{}

void QxNavigationsBar::onShowMin()
{}

void QxNavigationsBar::onShowNormal()
{}

void QxNavigationsBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void QxNavigationsBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
