/*
 * Puts one entry into a pop-up menu and passes a click on it to QxMultiWindowsManager, which does
 * the reload. The tab is held twice: as a raw pointer to hand on, and as a guarded one that tells
 * whether the page still lives.
 */
#include "ui/browser/qx_navigation_right_menu.h"

#include "ui/browser/navigation_menu_style.h"
#include "ui/browser/qx_multi_windows.h"
#include "ui/widgets/menu_helper.h"
#include "ui/widgets/qx_style.h"

#include <QLayout>
#include <QPushButton>

// The interface is no QObject, so dynamic_cast crosses from it to the page's QObject side.
QxNavigationRightMenu::QxNavigationRightMenu(QWidget* parent, IQxTabWindow* tab)
    : QMenu(parent), m_tab(tab), m_tabPage(dynamic_cast<QObject*>(tab))
{
    if (m_tabPage)
        connect(m_tabPage, &QObject::destroyed, this, &QMenu::close);
    QWidget* panel = NavigationMenuStyle::setUp(this);
    m_reloadButton = new QPushButton(QString::fromUtf8("重新加载"), panel);
    m_reloadButton->setFlat(true);
    m_reloadButton->setStyleSheet(QStringLiteral("margin:%1px %2px %1px %2px;background:transparent;border:none;"
                                                 "color:#626B84;font-size:%3px;")
                                      .arg(QxStyle::dpiScaled(8))
                                      .arg(QxStyle::dpiScaled(20))
                                      .arg(QxStyle::dpiScaled(12)));
    panel->layout()->addWidget(m_reloadButton);
    connect(m_reloadButton, &QPushButton::clicked, this, &QxNavigationRightMenu::receReLoadTabWindow);
}

void QxNavigationRightMenu::receReLoadTabWindow()
{
    // The raw m_tab dangles once the page is destroyed, so m_tabPage is asked first.
    if (m_tabPage)
        QxMultiWindowsManager::instance()->reloadTab(m_tab);
    hide();
    MenuHelper::dismissPopup(this);
}
