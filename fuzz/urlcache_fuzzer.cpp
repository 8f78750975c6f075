// The picture cache's handling of outside URLs: the file name a picture URL gets, and the decoding of data
// URLs into stored pictures. A name is the MD5 of the whole URL, one file inside the cache folder; a data URL
// that does not split into exactly two parts at "," must fail (the cache then answers "failed download url").

#include "fuzzsupport.h"

#include "core/cache/base64_util.h"
#include "core/cache/url_downloader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QTemporaryDir* home = nullptr;

bool isMd5Hex(const QString& text)
{
    static const QRegularExpression md5Hex(QStringLiteral("^[0-9a-f]{32}$"));
    return md5Hex.match(text).hasMatch();
}

void checkPicName(const QString& url)
{
    // Every URL gets a name of its own: the MD5 of all its bytes, one file in the folder.
    const QString name = getPicNameFromUrl(url);
    FUZZ_CHECK(isMd5Hex(name));
    FUZZ_CHECK(name.toLatin1() == QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

void checkDataUrl(const QString& url, const QString& folder)
{
    FUZZ_CHECK(Base64Util::isBase64Icon(url) ==
               (url.startsWith(QLatin1String("data:image/png;base64")) ||
                url.startsWith(QLatin1String("data:image/jpeg;base64"))));

    const QString path = Base64Util::download(url, folder);
    if (url.count(QLatin1Char(',')) != 1) {
        FUZZ_CHECK(path.isEmpty());
    }
    if (path.isEmpty()) {
        return;
    }
    // One PNG file right in the folder, named by the decoded bytes.
    FUZZ_CHECK(path.startsWith(folder + QLatin1Char('/')));
    const QString name = path.mid(folder.size() + 1);
    FUZZ_CHECK(name.endsWith(QLatin1String(".png")) && isMd5Hex(name.chopped(4)));
    FUZZ_CHECK(!QImage(path, "png").isNull());
    // Gone again, so that the next equal picture is decoded and written once more.
    FUZZ_CHECK(QFile::remove(path));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::quietQtLogging();
    // The image reader finds its format plugins through the application.
    static QCoreApplication application(*argc, *argv);
    home = new QTemporaryDir;
    return 0;
}

// Byte 0: bit 0 reads the rest as UTF-8 (else Latin-1); bits 1-2 put a data URL label in front of it for the
// decoder (0 none, 1 PNG, 2 JPEG, 3 the label without its comma).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const std::string rest = input.rest();
    const QString text = (choice & 1) ? QString::fromUtf8(rest.data(), static_cast<int>(rest.size()))
                                      : QString::fromLatin1(rest.data(), static_cast<int>(rest.size()));
    checkPicName(text);

    static const char* const labels[] = {"", "data:image/png;base64,", "data:image/jpeg;base64,",
                                         "data:image/png;base64"};
    checkDataUrl(QLatin1String(labels[(choice >> 1) & 3]) + text, home->path() + QStringLiteral("/url_cache"));
    return 0;
}
