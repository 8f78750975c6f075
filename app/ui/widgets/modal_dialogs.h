#ifndef APP_UI_WIDGETS_MODAL_DIALOGS_H
#define APP_UI_WIDGETS_MODAL_DIALOGS_H

#include <functional>

class QDialog;
class QMenu;
class QObject;
class QPoint;

// A dialog's or a menu's exec() runs the event loop under its caller, and a deleteLater posted meanwhile is
// carried out in that loop: what the caller belongs to would go while the caller's code still waits in exec(),
// and so would whatever Qt still has to do after the loop returns (a menu whose item opened it, the engine that
// asked a page). Every nested event loop of ours (a page's dialog, the file chooser, a message box, a pop-up
// menu) runs through here, and whoever removes a tab, a view or a window first asks deferWhileShown.
//
// GUI thread only.
class ModalDialogs {
public:
    // Runs `dialog` for `owner`, the object whose code waits for it, and returns its result. A dialog that is a
    // window runs modally (exec); one that is a widget inside a window (a page's dialog over its tab) blocks
    // nothing else: it shows where it is, and the loop runs until it is done, also while its tab is hidden. While
    // a removal waits for `owner`, the dialog is rejected at once without showing.
    static int exec(QDialog* dialog, QObject* owner);
    // Pops `menu` up at `globalPos` for `owner` and returns once it has closed. While a removal waits for
    // `owner`, nothing shows.
    static void exec(QMenu* menu, const QPoint& globalPos, QObject* owner);
    // Whether a removal waits for `owner`: its dialogs from now on are answered at once.
    static bool isClosing(const QObject* owner);
    // False when no loop of ours runs: the caller removes `root` now. Otherwise the loops for anything in `root`
    // (the object and everything under it) end, dialogs rejected and menus closed, their owners' further dialogs
    // are answered at once, and `retry` runs from the event loop once every loop has returned, also those for
    // other things (the engine runs a page's dialog inside a task of its own, and no page may be destroyed
    // inside it). The retry should ask again, since another loop may have begun meanwhile, and check that what
    // it removes is still there.
    static bool deferWhileShown(QObject* root, std::function<void()> retry);
    // Deletes `object` (deleteLater) once no loop of ours runs for it or anything under it: at once when none
    // does, else once deferWhileShown's wait is over. Until then the caller keeps it out of sight.
    static void deleteLaterWhenReturned(QObject* object);
};

#endif
