#include "core/download/download_target.h"

#include "utils/fileutil.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <cerrno>

namespace {

const int MAX_NAME_BYTES = 255;
// Desktop browsers stop looking for a free name at about this many.
const int MAX_NUMBER = 999;

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

bool isLeadingJunk(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

// The leaf ("\" read as "/") with every format character replaced, or "" when it holds a control character.
QString readableLeaf(const QString& fileName)
{
    const QString path = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString leaf = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString readable;
    for (const uint code : leaf.toUcs4()) {
        switch (QChar::category(code)) {
        case QChar::Other_Control:
            return QString();
        case QChar::Other_Format:
            readable += QLatin1Char('_');
            break;
        default:
            readable += QString::fromUcs4(&code, 1);
            break;
        }
    }
    return readable;
}

// Drops whole characters from the end until the text fits `bytes`.
QString shortened(QString text, int bytes)
{
    while (!text.isEmpty() && utf8Size(text) > bytes) {
        const bool pair =
            text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
    }
    return text;
}

} // namespace

namespace DownloadTarget {

QString name(const QString& fileName)
{
    QString name = readableLeaf(fileName);
    int start = 0;
    while (start < name.size() && isLeadingJunk(name.at(start))) {
        ++start;
    }
    int end = name.size();
    while (end > start && name.at(end - 1).isSpace()) {
        --end;
    }
    name = name.mid(start, end - start);
    if (utf8Size(name) > MAX_NAME_BYTES) {
        return QString();
    }
    return name;
}

QString numbered(const QString& name, int n)
{
    const QString number = QStringLiteral(" (%1)").arg(n);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (MAX_NAME_BYTES - utf8Size(number) - utf8Size(extension) < 1) {
        // An extension that leaves no room for any stem is no extension.
        stem = name;
        extension.clear();
    }
    return shortened(stem, MAX_NAME_BYTES - utf8Size(number) - utf8Size(extension)) + number + extension;
}

QString path(const QString& folder, const QString& fileName)
{
    const QString leaf = name(fileName);
    const QString path = folder + leaf;
    if (leaf.isEmpty() || QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(folder)) {
        return QString();
    }
    return path;
}

QString reserve(const QString& folder, const QString& fileName)
{
    const QString first = path(folder, fileName);
    if (first.isEmpty()) {
        return QString();
    }
    const QString leaf = first.mid(folder.size());
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        const QString candidate = n == 0 ? first : folder + numbered(leaf, n);
        const int error = nubokit::createNewFile(candidate.toStdString(), 0600);
        if (error == 0) {
            return candidate;
        }
        if (error != EEXIST) {
            return QString();
        }
    }
    return QString();
}

void release(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isSymLink() && file.isFile() && file.size() == 0) {
        nubokit::File(path.toStdString()).remove();
    }
}

} // namespace DownloadTarget
