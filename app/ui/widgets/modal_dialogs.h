#ifndef APP_UI_WIDGETS_MODAL_DIALOGS_H
#define APP_UI_WIDGETS_MODAL_DIALOGS_H

#include <functional>

class QDialog;
class QObject;

// A modal dialog's exec() runs the event loop under its caller, and a deleteLater posted meanwhile is carried out
// in that loop: what the caller belongs to would go while the caller's code still waits in exec(), and so would
// whatever Qt still has to do after the dialog returns (a menu whose item opened it). Every dialog of ours that
// runs modally goes through exec here, and whoever removes a tab, a view or a window first asks deferWhileShown.
//
// GUI thread only.
class ModalDialogs {
public:
    // Runs `dialog` modally for `owner`, the object whose code waits for it, and returns its result. While a
    // removal waits for `owner`, the dialog is rejected at once without showing.
    static int exec(QDialog* dialog, QObject* owner);
    // Whether a removal waits for `owner`: its dialogs from now on are answered at once.
    static bool isClosing(const QObject* owner);
    // False when no dialog runs for anything in `root` (the object and everything under it): the caller removes
    // it now. Otherwise those dialogs close (rejected), their owners' further dialogs are answered at once, and
    // `retry` runs from the event loop once the last of them has returned; it should ask again, since another
    // dialog may have opened meanwhile, and check that what it removes is still there.
    static bool deferWhileShown(QObject* root, std::function<void()> retry);
};

#endif
