#include "ui/browser/shortcut_helper.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

struct EditItem {
    const char* title;
    QKeySequence::StandardKey key;
    QWebEnginePage::WebAction pageAction;
    // The slot that text fields (QLineEdit, QTextEdit, QPlainTextEdit) offer for it.
    const char* slot;
};

const EditItem EDIT_ITEMS[] = {
    {"剪切", QKeySequence::Cut, QWebEnginePage::Cut, "cut"},
    {"复制", QKeySequence::Copy, QWebEnginePage::Copy, "copy"},
    {"粘贴", QKeySequence::Paste, QWebEnginePage::Paste, "paste"},
    {"撤销", QKeySequence::Undo, QWebEnginePage::Undo, "undo"},
    {"重做", QKeySequence::Redo, QWebEnginePage::Redo, "redo"},
    {"全选", QKeySequence::SelectAll, QWebEnginePage::SelectAll, "selectAll"},
};

void triggerOnFocusWidget(const EditItem& item)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // A page's focus sits on a widget that the engine places inside its view.
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        if (auto* view = qobject_cast<QWebEngineView*>(widget)) {
            view->page()->triggerAction(item.pageAction);
            return;
        }
    }
    const QByteArray signature = QByteArray(item.slot) + "()";
    if (focus->metaObject()->indexOfSlot(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, item.slot);
}

} // namespace

void ShortcutHelper::setupEditShortcut(QMenu* menu)
{
    // The menu switches that keep the system's dictation and character-palette items out of an Edit menu
    // have nothing to switch here: no such items are added.
    for (const EditItem& item : EDIT_ITEMS) {
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        action->setShortcuts(item.key);
        QObject::connect(action, &QAction::triggered, action, [&item] { triggerOnFocusWidget(item); });
    }
}
