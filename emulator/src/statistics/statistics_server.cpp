/*
 * Unwraps uploads into readable JSON and keeps them in memory, beside a parameter document and the
 * RSA key pair. An upload goes through recordUpload into decode, which takes off gzip, Base64 and
 * JSON and then each event's own encryption; a body that fails at one of these steps is kept as an
 * error record. loadKey has to run before deploymentJson, publicKeyArmour or an upload with
 * encrypted events, because these use key_ directly. The mutex covers config_ and uploads_, not
 * key_.
 */
#include "statistics/statistics_server.h"

#include "core/crypto.h"
#include "core/files.h"
#include "core/replies.h"

#include <QByteArray>
#include <QJsonDocument>

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace emulator {

const char* const StatisticsServer::TOKEN = "7c2f90ae61b3d0f4";

namespace {

// Used both to accept a stored key and to generate one, so a changed value makes loadKey replace
// the key file of an earlier run.
const int KEY_BITS = 2048;
// In bytes, as AES-128 needs. aes128CbcDecrypt reads this many bytes from its key without looking
// at the length, so decode checks it first.
const int EVENT_KEY_LENGTH = 16;

// Marks a fault in the upload itself. decode catches this type alone and turns it into a record;
// other exceptions pass through to the caller.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string gunzip(const std::string& bytes)
{
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate data
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw DecodeError("gunzip init");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    int result = Z_OK;
    char buffer[16384];
    // Each pass empties one buffer into `out`: 40000 bytes of output come as 16384, 16384 and
    // 7232. A result other than Z_OK ends the loop.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    // Input left over after the end of the stream counts as a failure too, so a second gzip member
    // or trailing bytes are refused, as are cut-off and empty bodies.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        throw DecodeError("the body is announced as gzip but is not one whole gzip stream");
    return out;
}

// Standard Base64 with padding, nothing else.
std::string strictBase64(const std::string& text, const std::string& what)
{
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged text would
    // decode to wrong bytes instead of failing.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw DecodeError(what + " is not Base64");
    return decoded.decoded.toStdString();
}

// AES-128-CBC with a zero IV and PKCS#7 padding: the client's attribute cipher.
std::string aes128CbcDecrypt(const std::string& cipherText, const std::string& key)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const unsigned char iv[16] = {};
    // EVP_DecryptUpdate may write up to one block more than it is given, hence the 16 spare bytes.
    std::string out(cipherText.size() + 16, '\0');
    int written = 0;
    int last = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), iv) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(cipherText.data()),
                          static_cast<int>(cipherText.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        throw DecodeError("an attribute does not decipher");
    // The padding goes here: 20 bytes of text travel as 32, the update yields 16, the final call
    // 4, and the result is cut to 20.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// The event object of one "_events" entry: its one member besides "_type".
QString eventName(const QJsonObject& entry)
{
    // An array element that is not an object arrives here as an empty object and fails on its
    // size.
    if (entry.size() != 2 || !entry.value("_type").isString())
        throw DecodeError("an entry of \"_events\" is not {\"_type\", <name>: <event>}");
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "_type" && it.value().isObject())
            return it.key();
    throw DecodeError("an entry of \"_events\" holds no event object");
}

} // namespace

void StatisticsServer::loadKey(const std::string& stateDir)
{
    const std::string path = stateDir + "/statistics-key.pem";
    if (fileExists(path)) {
        key_ = RsaKey::fromPrivateKeyPem(readWholeFile(path));
        if (key_ && key_->bits() == KEY_BITS)
            return;
    }
    // Reached when the file is absent, unreadable as a key or of another size. Uploads wrapped for
    // the former public key no longer decrypt after this.
    key_ = RsaKey::generate(KEY_BITS);
    writeFileAtomically(path, key_->privateKeyPem(), 0600);
}

QJsonObject StatisticsServer::deploymentJson(const std::string& serverUrl) const
{
    return QJsonObject{
        {"server", qs(serverUrl)},    {"token", TOKEN},       {"publicKey", qs(publicKeyArmour())},
        {"storeKeySuffix", "kwelst"}, {"timeoutSeconds", 30},
    };
}

std::string StatisticsServer::publicKeyArmour() const
{
    return "-----BEGIN RSA PUBLIC KEY-----\n" + base64Encode(key_->publicKeyDer()) + "\n-----END RSA PUBLIC KEY-----";
}

std::optional<QJsonObject> StatisticsServer::config() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void StatisticsServer::setConfig(const QJsonObject& document)
{
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = document;
}

void StatisticsServer::recordUpload(const std::string& name, bool gzip, const std::string& body)
{
    // Decoding happens before the lock is taken, so a large body does not hold up other callers.
    // Records therefore stand in the order in which decoding finished.
    QJsonObject record = decode(gzip, body);
    record["name"] = qs(name);
    record["gzip"] = gzip;
    std::lock_guard<std::mutex> lock(mutex_);
    uploads_.append(record);
}

QJsonArray StatisticsServer::uploads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return uploads_;
}

void StatisticsServer::clearUploads()
{
    std::lock_guard<std::mutex> lock(mutex_);
    uploads_ = QJsonArray();
}

QJsonObject StatisticsServer::decode(bool gzip, const std::string& body) const
{
    try {
        // The sender applies Base64 first and gzip last, so gzip has to come off first.
        const std::string text = strictBase64(gzip ? gunzip(body) : body, "the body");
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        if (error.error != QJsonParseError::NoError || !parsed.isObject())
            throw DecodeError("the body's Base64 holds no JSON object");
        QJsonObject document = parsed.object();
        QJsonArray events = document.value("_events").toArray();
        for (int i = 0; i < events.size(); ++i) {
            // Qt's JSON getters return copies. The changed event must be put back into its entry,
            // the entry into the array and the array into the document, or the decrypted text
            // would be lost.
            QJsonObject entry = events.at(i).toObject();
            const QString name = eventName(entry);
            QJsonObject event = entry.value(name).toObject();
            if (event.contains("_encrypted_key")) {
                const auto key =
                    key_->decryptPkcs1(strictBase64(event.value("_encrypted_key").toString().toStdString(), "a key"));
                if (!key || key->size() != EVENT_KEY_LENGTH)
                    throw DecodeError("\"_encrypted_key\" of event " + name.toStdString() + " does not decrypt");
                // With "a,b" here, the members "a" and "b" are overwritten by their plain text,
                // while "_encrypted_key" and "_encrypted_fields" stay in the record. One attribute
                // that fails discards the whole document in favour of the error.
                for (const QString& field : event.value("_encrypted_fields").toString().split(',')) {
                    const std::string cipherText =
                        strictBase64(event.value(field).toString().toStdString(), "an attribute");
                    event[field] = QString::fromStdString(aes128CbcDecrypt(cipherText, *key));
                }
            }
            entry[name] = event;
            events[i] = entry;
        }
        document["_events"] = events;
        return QJsonObject{{"document", document}};
    } catch (const DecodeError& error) {
        return QJsonObject{{"error", error.what()}};
    }
}

} // namespace emulator
