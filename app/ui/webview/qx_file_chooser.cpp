/*
 * Asks the user for files on behalf of a page and returns the chosen paths; cancelling and an
 * unknown mode both give an empty list. choose sets the dialog up by mode, adds the filters that
 * nameFilters makes from the page's accept list, and runs it through ModalDialogs. The event loop
 * runs meanwhile, so the parent window may go and take the dialog with it, which is why the dialog
 * is held through a QPointer.
 */
#include "ui/webview/qx_file_chooser.h"

#include "ui/widgets/modal_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The engine's own modes, which Qt hands over as they come: a folder to upload (<input webkitdirectory>), and a
// file to save.
const int SELECT_UPLOAD_FOLDER = 2;
const int SELECT_SAVE = 3;

const char OPEN_TITLE[] = "选择文件";
const char FOLDER_TITLE[] = "选择文件夹";
const char SAVE_TITLE[] = "另存为";
const char ACCEPTED_FILTER[] = "可选的文件 (%1)";
const char ALL_FILTER[] = "所有文件 (*)";

} // namespace

QStringList QxFileChooser::choose(QWidget* parent, QObject* owner, QWebEnginePage::FileSelectionMode mode,
                                  const QStringList& oldFiles, const QStringList& acceptedTypes)
{
    // Its parent deletes it should the parent go regardless.
    const QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setDirectory(QDir::homePath());
    // The cast to int lets the cases mix Qt's enumerators with the plain constants above.
    switch (static_cast<int>(mode)) {
    case QWebEnginePage::FileSelectOpen:
        dialog->setWindowTitle(QString::fromUtf8(OPEN_TITLE));
        dialog->setFileMode(QFileDialog::ExistingFile);
        // value(0) gives an empty string for an empty list, so no size check is needed.
        if (!oldFiles.value(0).isEmpty())
            dialog->selectFile(oldFiles.value(0));
        break;
    case QWebEnginePage::FileSelectOpenMultiple:
        dialog->setWindowTitle(QString::fromUtf8(OPEN_TITLE));
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case SELECT_UPLOAD_FOLDER:
        dialog->setWindowTitle(QString::fromUtf8(FOLDER_TITLE));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case SELECT_SAVE:
        dialog->setWindowTitle(QString::fromUtf8(SAVE_TITLE));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Replaces the home folder set above: a save starts among the downloads.
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        if (!oldFiles.value(0).isEmpty())
            dialog->selectFile(oldFiles.value(0));
        break;
    default:
        // The dialog has not been shown yet, so it can be deleted directly.
        delete dialog;
        return QStringList();
    }
    const QStringList filters = nameFilters(acceptedTypes);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);

    const bool accepted = ModalDialogs::exec(dialog, owner) == QDialog::Accepted;
    // If the dialog went with its parent during exec, the pointer is null by now: the result is
    // empty and the delete below does nothing.
    const QStringList chosen = accepted && dialog ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return chosen;
}

QStringList QxFileChooser::nameFilters(const QStringList& acceptedTypes)
{
    // A page's text would otherwise break the filter's own syntax (spaces, parentheses).
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9_+-]+$"));
    QMimeDatabase types;
    QStringList globs;
    for (const QString& accepted : acceptedTypes) {
        const QString type = accepted.trimmed().toLower();
        if (type.startsWith(QLatin1Char('.'))) {
            if (extension.match(type).hasMatch())
                globs.append(QLatin1Char('*') + type);
        } else if (type.endsWith(QLatin1String("/*"))) {
            const QString group = type.left(type.size() - 1);
            for (const QMimeType& known : types.allMimeTypes())
                if (known.name().startsWith(group))
                    globs.append(known.globPatterns());
        } else {
            // A name that the MIME database does not know gives an invalid type and adds no
            // pattern.
            const QMimeType known = types.mimeTypeForName(type);
            if (known.isValid())
                globs.append(known.globPatterns());
        }
    }
    // Entries may overlap: ".png" and "image/png" both yield *.png.
    globs.removeDuplicates();
    if (globs.isEmpty())
        return QStringList();
    return {QString::fromUtf8(ACCEPTED_FILTER).arg(globs.join(QLatin1Char(' '))), QString::fromUtf8(ALL_FILTER)};
}
