/*
 * Hashes bytes with Qt's MD5 and returns hex text; the string overload goes through the byte one.
 */
#include "utils/crypt/dzelmd5.h"

#include <QCryptographicHash>

namespace dzelsdk {

QByteArray DzelMD5::md5(const QByteArray& data) const
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QString DzelMD5::md5(const QString& text) const
{
    return QString::fromLatin1(md5(text.toUtf8()));
}

} // namespace dzelsdk
