#ifndef APP_UI_BROWSER_QX_TAB_SHORT_CUT_H
#define APP_UI_BROWSER_QX_TAB_SHORT_CUT_H

#include <Qt>

#include <vector>

// The keyboard actions on the browser window's tabs.
enum QxTabShortCutType : int {
    ReloadF5 = 0,
    ReloadCtrlR = 1,
    CloseTab = 2,
    NextTab = 3,
    LastTab = 4,
};

// Carries out the tab keys through QxMultiWindowsManager alone, so it needs no window. Next and previous follow
// the order in which the pages were created, not the strip's order after a drag; both wrap around. The home
// tab never closes.
//
// GUI thread only.
class QxTabShortCut {
public:
    // A key of a tab action: the window's shortcuts and the strip's key filter are made from this one table.
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QxTabShortCutType type;
        // The strip takes F5 whatever modifiers are held.
        bool anyModifiers;
    };
    static const std::vector<Key>& keys();
    // The action of a key press, or -1 for a key that is none.
    static int typeOf(int key, Qt::KeyboardModifiers modifiers);

    // A value outside QxTabShortCutType does nothing.
    static void doTabShortCut(QxTabShortCutType type);
    static void showNextTab();
    static void showLastTab();
};

#endif
