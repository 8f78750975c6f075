/*
 * Maps key presses to tab actions and carries them out on the current tab. A caller turns a key
 * into an action with typeOf, which searches the table from keys(), and passes it to
 * doTabShortCut; the current tab and the tab list are asked from the manager on each call, so no
 * state is kept here.
 */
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
    // The index is -1 when the current tab is not in the list.
    if (!current || tabs.size() < 2 || index < 0)
        return;
    // Adding the size keeps the left side of % from going negative: with three tabs, one step back
    // from index 0 gives (0 - 1 + 3) % 3 = 2, and one step on from index 2 gives (2 + 1 + 3) % 3 =
    // 0.
    manager->showTab(tabs[(index + step + tabs.size()) % tabs.size()]);
}

} // namespace

const std::vector<QxTabShortCut::Key>& QxTabShortCut::keys()
{
    static const std::vector<Key> keys = {
        {Qt::Key_F5, Qt::NoModifier, ReloadF5, true},
        {Qt::Key_R, Qt::ControlModifier, ReloadCtrlR, false},
        {Qt::Key_W, Qt::ControlModifier, CloseTab, false},
        {Qt::Key_Tab, Qt::ControlModifier, NextTab, false},
        // X11 reports Tab with Shift as Backtab.
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, LastTab, false},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, LastTab, false},
    };
    return keys;
}

int QxTabShortCut::typeOf(int key, Qt::KeyboardModifiers modifiers)
{
    // Modifiers must be equal, not merely included: Ctrl+Shift+R gives -1, while Shift+F5 still
    // gives ReloadF5.
    for (const Key& entry : keys()) {
        if (entry.key == key && (entry.anyModifiers || entry.modifiers == modifiers))
            return entry.type;
    }
    return -1;
}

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
