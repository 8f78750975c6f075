#ifndef APP_UI_WEBVIEW_QX_FILE_CHOOSER_H
#define APP_UI_WEBVIEW_QX_FILE_CHOOSER_H

#include <QStringList>
#include <QWebEnginePage>

class QObject;
class QWidget;

// The file chooser that a page opens (an <input type=file>, a folder to upload, a file to save): Qt's own
// QFileDialog, window-modal to `parent`'s window, run through ModalDialogs for `owner` (the page) like the
// page's dialogs, so that a tab, a view or a window goes only once it has returned, and a removal closes it with
// nothing chosen. Never the desktop's dialog, which a removal could not close.
//
// GUI thread.
class QxFileChooser {
public:
    // The paths chosen; none when the user cancelled. `oldFiles` names the file to start from; the accepted
    // types ("image/png", "image/*", ".pdf") offer their files first.
    static QStringList choose(QWidget* parent, QObject* owner, QWebEnginePage::FileSelectionMode mode,
                              const QStringList& oldFiles, const QStringList& acceptedTypes);
    // The dialog's name filters for the accepted types: theirs, then every file; none when they name nothing
    // known.
    static QStringList nameFilters(const QStringList& acceptedTypes);
};

#endif
