#ifndef DZELSDK_UTILS_CRYPT_DZELMD5_H
#define DZELSDK_UTILS_CRYPT_DZELMD5_H

#include <QByteArray>
#include <QString>

namespace dzelsdk {

// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits. Stateless; callable from any thread.
class DzelMD5 {
public:
    QByteArray md5(const QByteArray& data) const;
    // The digest of the UTF-8 bytes of `text`.
    QString md5(const QString& text) const;
};

} // namespace dzelsdk

#endif
