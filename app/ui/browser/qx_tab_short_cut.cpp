#include "ui/browser/qx_tab_short_cut.h"

#include "ui/browser/qx_multi_windows.h"

namespace {

// Shows the tab `step` places from the current one in creation order, wrapping at either end; nothing without
// a current tab or with fewer than two tabs.
void showNeighbour(int step)
{
    QxMultiWindowsManager* manager = QxMultiWindowsManager::instance();
    IQxTabWindow* current = manager->getCurrentShowTab();
    const QVector<IQxTabWindow*> tabs = manager->getAllTabs();
    const int index = tabs.indexOf(current);
    if (!current || tabs.size() < 2 || index < 0)
        return;
    manager->showTab(tabs[(index + step + tabs.size()) % tabs.size()]);
}

} // namespace

void QxTabShortCut::doTabShortCut(QxTabShortCutType type)
{
    QxMultiWindowsManager* manager = QxMultiWindowsManager::instance();
    switch (type) {
    case ReloadF5:
    case ReloadCtrlR:
        manager->reloadTab(manager->getCurrentShowTab());
        break;
    case CloseTab: {
        IQxTabWindow* current = manager->getCurrentShowTab();
        if (current && current->tabType() != QX_TAB_WINDOW_HOME)
            manager->removeTab(current);
        break;
    }
    case NextTab:
        showNextTab();
        break;
    case LastTab:
        showLastTab();
        break;
    }
}

void QxTabShortCut::showNextTab()
{
    showNeighbour(1);
}

void QxTabShortCut::showLastTab()
{
    showNeighbour(-1);
}
