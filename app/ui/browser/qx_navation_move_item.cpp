/*
 * Draws the dragged tab as a second QxNavigationItem: setNavigationItem builds it and lays it over
 * the button, and move then changes only the x.
 */
#include "ui/browser/qx_navation_move_item.h"

#include "ui/browser/qx_navigation_item.h"
#include "ui/widgets/qx_style.h"

QxNavationMoveItem::QxNavationMoveItem(QWidget* parent) : QWidget(parent)
{}

void QxNavationMoveItem::setNavigationItem(QxNavigationItem* item)
{
    m_item = item;
    delete m_copy;
    m_copy = nullptr;
    if (!item)
        return;
    IQxTabWindow* tab = item->getTabWindow();
    m_copy = new QxNavigationItem(tab, true, this);
    m_copy->setFixedSize(item->size());
    m_copy->check();
    m_copy->setTitle(tab ? tab->title() : QString());
    // The finished pixmap goes along with the path, since setIcon leaves a file from outside the
    // application blank when given its path alone.
    if (!item->getIcon().isEmpty())
        m_copy->setIcon(item->getIcon(), item->getIconPixmap());
    else
        m_copy->setLoading();
    // Button and ghost share the strip as parent, so the geometry carries over unconverted.
    setGeometry(item->geometry());
    raise();
    show();
}

QxNavigationItem* QxNavationMoveItem::getNavigationItem()
{
    return m_item;
}

void QxNavationMoveItem::hide()
{
    QWidget::hide();
}

void QxNavationMoveItem::show()
{
    QWidget::show();
}

void QxNavationMoveItem::move(int x)
{
    if (m_item)
        QWidget::move(x, m_item->y());
}

bool QxNavationMoveItem::isVisible()
{
    return QWidget::isVisible();
}

void QxNavationMoveItem::paintEvent(QPaintEvent* event)
{
    QxStyle::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
