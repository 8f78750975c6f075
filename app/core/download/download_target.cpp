#include "core/download/download_target.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int MAX_NAME_BYTES = 255;

// The leaf of a page's file name ("\" read as "/"), or "" when the leaf cannot name a file in the folder.
QString targetName(const QString& fileName)
{
    const QString path = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString leaf = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (leaf.isEmpty() || leaf == QLatin1String(".") || leaf == QLatin1String("..") ||
        leaf.toUtf8().size() > MAX_NAME_BYTES) {
        return QString();
    }
    for (const QChar c : leaf) {
        if (c.category() == QChar::Other_Control) {
            return QString();
        }
    }
    return leaf;
}

} // namespace

namespace DownloadTarget {

QString path(const QString& folder, const QString& fileName)
{
    const QString name = targetName(fileName);
    const QString path = folder + name;
    if (name.isEmpty() || QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(folder)) {
        return QString();
    }
    return path;
}

} // namespace DownloadTarget
