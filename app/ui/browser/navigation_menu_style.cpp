/*
 * Wraps a plain widget in a QWidgetAction, so that a menu can hold arbitrary widgets where it
 * would otherwise show text entries; the panel comes back already owned, and the caller must not
 * delete it.
 */
#include "ui/browser/navigation_menu_style.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

QWidget* NavigationMenuStyle::setUp(QMenu* menu)
{
    menu->setStyleSheet(
        QStringLiteral("QMenu{ border: 1px solid ; border-color: rgba(98, 107, 132, 50); border-radius: 2px;}"));
    auto* panel = new QWidget(menu);
    panel->setStyleSheet(QStringLiteral("background : transparent; border-radius: 2px;"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    return panel;
}
