// The JavaScript bridge's message handling without a browser: which messages are dispatched, the payload
// of a call text, the callback-name check (an accepted name must match the pattern that DECISIONS.md gives,
// checked here by hand), the escaping of texts put into single-quoted script strings (the string must
// read back as the text, and no quote or line end may end it early), and the reduction of a page's file
// name to a leaf in the chosen folder (a result is a file of that folder whose name, and every name that the
// download puts beside it, fits 255 bytes, with no control character; or the name is refused).

#include "fuzzsupport.h"

#include "core/download/download_target.h"
#include "ui/webview/js_bridge_message.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace {

bool isIdentifierStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '$';
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

// ^[A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*$ with JavaScript's ASCII \w.
bool matchesCallbackPattern(const QString& name)
{
    bool atStart = true;
    for (const QChar c : name) {
        if (atStart) {
            if (!isIdentifierStart(c)) {
                return false;
            }
            atStart = false;
        } else if (c == QLatin1Char('.')) {
            atStart = true;
        } else if (!isIdentifierPart(c)) {
            return false;
        }
    }
    return !name.isEmpty() && !atStart;
}

// The text of a single-quoted script string, as a script engine reads it; false when the string would end
// before its last character.
bool readSingleQuoted(const QString& literal, QString& text)
{
    text.clear();
    for (int i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        const ushort u = c.unicode();
        if (u == '\'' || u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029) {
            return false;
        }
        if (u != '\\') {
            text += c;
            continue;
        }
        if (++i >= literal.size()) {
            return false;
        }
        const QChar e = literal.at(i);
        switch (e.unicode()) {
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 'u': {
            bool ok = false;
            const uint code = literal.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || literal.mid(i + 1, 4).size() != 4) {
                return false;
            }
            text += QChar(static_cast<ushort>(code));
            i += 4;
            break;
        }
        case '\\':
        case '\'':
        case '"':
            text += e;
            break;
        default:
            // Other escapes of the language mean something else than the character (\t, \0, \x..): the
            // escaping never writes them.
            return false;
        }
    }
    return true;
}

void checkDownloadTarget(const QString& fileName)
{
    const QString folder = QStringLiteral("/tmp/chosen folder/");
    const QString path = DownloadTarget::path(folder, fileName);
    if (path.isEmpty()) {
        return;
    }
    FUZZ_CHECK(path.startsWith(folder));
    const QString leaf = path.mid(folder.size());
    FUZZ_CHECK(!leaf.isEmpty() && leaf != QLatin1String(".") && leaf != QLatin1String(".."));
    FUZZ_CHECK(!leaf.contains(QLatin1Char('/')) && !leaf.contains(QLatin1Char('\\')));
    // The longest name that the download puts beside its target is "<leaf>.<40 hex>.sha1".
    const int beside = 46;
    FUZZ_CHECK(leaf.toUtf8().size() + beside <= 255);
    for (const uint c : leaf.toUcs4()) {
        FUZZ_CHECK(QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format);
    }
    // Never a hidden name, never one that spaces around it make look like another.
    FUZZ_CHECK(!leaf.startsWith(QLatin1Char('.')) && !leaf.at(0).isSpace() && !leaf.back().isSpace());
    FUZZ_CHECK(QFileInfo(path).absoluteDir() == QDir(folder));
    // So does the numbered name that a taken one gets.
    FUZZ_CHECK(DownloadTarget::numbered(leaf, 999).toUtf8().size() + beside <= 255);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

// Byte 0 chooses the part that reads the rest: 0 a bridge message (JSON of the posted object), 1 a call
// text, 2 a callback name, 3 a text to escape, 4 an origin against the emulator's origins, 5 a page's file name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int part = input.byte() % 6;
    const std::string rest = input.rest();
    const QString text = QString::fromUtf8(rest.data(), static_cast<int>(rest.size()));
    switch (part) {
    case 0: {
        const QVariantMap body = QJsonDocument::fromJson(QByteArray::fromStdString(rest)).object().toVariantMap();
        const QStringList origins = {QStringLiteral("https://kwel.localhost:8444")};
        JsBridgeMessage::isDispatched(body, QStringLiteral("https://kwel.localhost:8444"), true, origins);
        if (const auto call = JsBridgeMessage::callText(body)) {
            bool invalidJson = false;
            JsBridgeMessage::payload(call->text, &invalidJson);
        }
        break;
    }
    case 1: {
        bool invalidJson = false;
        const auto payload = JsBridgeMessage::payload(text, &invalidJson);
        FUZZ_CHECK(!(payload && invalidJson));
        break;
    }
    case 2:
        FUZZ_CHECK(JsBridgeMessage::isValidCallbackName(text) == matchesCallbackPattern(text));
        break;
    case 3: {
        QString back;
        FUZZ_CHECK(readSingleQuoted(JsBridgeMessage::escapeForSingleQuotedString(text), back));
        FUZZ_CHECK(back == text);
        break;
    }
    case 5:
        checkDownloadTarget(text);
        break;
    default: {
        const QStringList origins = {QStringLiteral("https://kwel.localhost:8444"),
                                     QStringLiteral("https://account.kwel.localhost/path")};
        if (JsBridgeMessage::isAllowedOrigin(text, origins)) {
            FUZZ_CHECK(text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
        }
        break;
    }
    }
    return 0;
}
