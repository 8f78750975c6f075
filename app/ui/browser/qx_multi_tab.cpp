/*
 * Pages enter and leave the stacked widget and m_tabs together: the list answers getAllTabs, the
 * stack answers currentTab, and a dynamic_cast between tab interface and QWidget links the two.
 */
#include "ui/browser/qx_multi_tab.h"

QxMultiTab::QxMultiTab(QWidget* parent) : QStackedWidget(parent)
{}

void QxMultiTab::addTab(IQxTabWindow* tab)
{
    auto* widget = dynamic_cast<QWidget*>(tab);
    if (!widget)
        return;
    widget->setParent(this);
    addWidget(widget);
    m_tabs.append(tab);
}

void QxMultiTab::removeTab(IQxTabWindow* tab)
{
    auto* widget = dynamic_cast<QWidget*>(tab);
    if (!widget)
        return;
    removeWidget(widget);
    // removeWidget only takes the page out of the stack's layout; still a child, it could
    // otherwise stay visible.
    widget->hide();
    m_tabs.removeOne(tab);
}

void QxMultiTab::showTab(IQxTabWindow* tab)
{
    if (auto* widget = dynamic_cast<QWidget*>(tab))
        setCurrentWidget(widget);
}

void QxMultiTab::clearTab()
{
    for (IQxTabWindow* tab : m_tabs) {
        auto* widget = dynamic_cast<QWidget*>(tab);
        removeWidget(widget);
        delete widget;
    }
    m_tabs.clear();
}

IQxTabWindow* QxMultiTab::currentTab() const
{
    return dynamic_cast<IQxTabWindow*>(currentWidget());
}

QVector<IQxTabWindow*> QxMultiTab::getAllTabs() const
{
    return m_tabs;
}
