#ifndef APP_UI_WIDGETS_MENU_HELPER_H
#define APP_UI_WIDGETS_MENU_HELPER_H

#include <QPoint>

class QMenu;
class QMenuBar;
class QWidget;

// The shell's context menus and its Help menu. GUI thread.
class MenuHelper {
public:
    // Pops `menu` up at `pos` (in `widget`'s coordinates) and returns once it has closed. The menu belongs to
    // the window of the first ancestor above `widget` that has one; without such an ancestor (a top-level
    // `widget` has none) nothing is shown and the call returns at once. The menu runs through ModalDialogs for
    // `widget`: a removal of its tab or window closes the menu and waits for it. It also closes by itself when
    // `widget` is hidden or destroyed.
    // True when `widget` still exists afterwards: on false the caller, whom `widget` may have owned, must touch
    // nothing of its own. `menu` must have no widget parent, so that nothing deletes it while it shows.
    static bool showPopup(QWidget* widget, const QPoint& pos, QMenu* menu);
    // Closes `menu` when it is open.
    static void dismissPopup(QMenu* menu);
    // Adds the menu "帮助": "反馈" writes a mail to the deployment's feedback address in the desktop's mail
    // program, "关于" shows the version in a modal box, which a removal of the bar's window closes and waits for.
    static void setupHelpMenu(QMenuBar* bar);
};

#endif
