/*
 * Exercises the preference store through its file: values are set and read through
 * PreferenceHelper, and the JSON on disk is read separately to see what was really written.
 * Calling forgetCache between steps stands for a new run, since the helper otherwise answers from
 * memory. The tests cover scrambling with the 25-byte key, files that cannot be parsed, read or
 * written, and a reader that runs during rewrites.
 */
#include "app/core/app_data_fixture.h"
#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"
#include "core/preference/session_json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Broken text and a real {} both come back as an empty object; isObject, when given, tells the two
// apart.
QJsonObject parseObject(const std::string& text, bool* isObject = nullptr)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (isObject) {
        *isObject = doc.isObject();
    }
    return doc.object();
}

using PreferenceHelperTest = AppDataFixture;

TEST_F(PreferenceHelperTest, FirstUseCreatesAPrivateFolderAndAnEmptyObjectFile)
{
    // This read of a missing key is the only call before the checks below, so reading alone has to
    // create the folders and the file.
    EXPECT_EQ("fallback", PreferenceHelper::getValue("missing", "fallback"));
    EXPECT_EQ(OWNER_ONLY, permissionsOf(sessionsFolder()));
    EXPECT_EQ(OWNER_ONLY, permissionsOf(home.file("data/Ostrel")));
    EXPECT_EQ(OWNER_READ_WRITE, permissionsOf(preferenceFile()));
    bool isObject = false;
    EXPECT_TRUE(parseObject(preferenceText(), &isObject).isEmpty());
    EXPECT_TRUE(isObject);
}

TEST_F(PreferenceHelperTest, AScrambledSessionRoundTripsAndTheFileHoldsOnlyItsBase64)
{
    const nubokit::Session session("access", "secret", "sid", "user-1", false, "token");
    const std::string json = SessionJson::toJsonStr(session);
    PreferenceHelper::setValue(PreferenceConst::PREFKEY_SESSION, json, true);
    PreferenceHelper::setValue(PreferenceConst::PREFKEY_LAST_FILE_DLG_DOWNLOAD_ROOT_PATH, "/home/u/下载", false);

    const std::string stored = PreferenceHelper::getValue(PreferenceConst::PREFKEY_SESSION, "");
    // Read without the descramble flag, the value comes back as stored; the same text and key give
    // the same Base64 again, so the two can be compared.
    EXPECT_EQ(PreferenceHelper::simpleEncrypt(json, true), stored);
    EXPECT_EQ(json, PreferenceHelper::getValue(PreferenceConst::PREFKEY_SESSION, "", true));

    const std::string file = preferenceText();
    EXPECT_EQ(std::string::npos, file.find("secret"));
    // A line break, four spaces and a quote are how an indented QJsonDocument starts a top-level
    // member.
    EXPECT_NE(std::string::npos, file.find("\n    \"")) << "indented";
    const QJsonObject onDisk = parseObject(file);
    EXPECT_EQ(QString::fromStdString(stored), onDisk.value("session").toString());
    EXPECT_EQ(QString::fromUtf8("/home/u/下载"), onDisk.value("last_file_dlg_download_root_path").toString());

    // A new run reads the same values from the file.
    PreferenceHelper::forgetCache();
    const nubokit::Session restored =
        SessionJson::fromJsonStr(PreferenceHelper::getValue(PreferenceConst::PREFKEY_SESSION, "", true));
    EXPECT_EQ("sid", restored.getZorvSid());
    EXPECT_EQ("secret", restored.getKeyPair().getSecretKey());
    EXPECT_EQ(OWNER_READ_WRITE, permissionsOf(preferenceFile()));
}

// The first text is 26 bytes long, one more than the key, so its last byte at index 25 meets key
// byte 25 % 25 = 0.
TEST_F(PreferenceHelperTest, ScramblingRepeatsTheKeyEvery25BytesAndUndoesItself)
{
    // The key's own bytes, then its first byte again at index 25, scramble to zeros.
    EXPECT_EQ(std::string(26, '\0'), PreferenceHelper::simpleEncrypt(std::string(KEY) + KEY[0], false));

    // The length 3 is given because the text would otherwise end at its zero byte. Bytes 3 to 6
    // are the key's own at the same places and scramble to zeros, so the round trip meets zero
    // bytes both in the plain and in the scrambled form.
    const std::string binary = std::string("x\0y", 3) + std::string(KEY).substr(3, 4);
    EXPECT_EQ(binary, PreferenceHelper::simpleDecrypt(PreferenceHelper::simpleEncrypt(binary, true)));
    // Characters outside the Base64 alphabet are skipped.
    std::string base64 = PreferenceHelper::simpleEncrypt("a longer text, past one key length", true);
    // Index 4 lies between two groups of four Base64 characters, so the inserted pair has to be
    // skipped in the middle of the text.
    base64.insert(4, "\n*");
    EXPECT_EQ("a longer text, past one key length", PreferenceHelper::simpleDecrypt(base64));
    // Unchecked: a plain value descrambles to other bytes.
    EXPECT_NE("plain", PreferenceHelper::simpleDecrypt("plain"));
}

TEST_F(PreferenceHelperTest, WithoutA25ByteKeyNothingIsScrambledOrDescrambled)
{
    // Stored unscrambled while the usual key is still in force, to show below that plain values do
    // not depend on the key.
    PreferenceHelper::setValue("plain", "kept", false);
    // No key at all, then 24 and 26 bytes: one short of the required length and one past it.
    for (const char* key :
         {static_cast<const char*>(nullptr), "0123456789abcdefghijklmn", "0123456789abcdefghijklmnop"}) {
        SCOPED_TRACE(key ? key : "(missing)");
        useKey(key);
        EXPECT_FALSE(PreferenceHelper::hasEncryptKey());
        PreferenceHelper::setValue("session", "{\"user_id\":\"u\"}", true);
        // The write is dropped whole: no member appears, neither in plain text nor as an empty
        // string.
        EXPECT_FALSE(parseObject(preferenceText()).contains("session"));
        EXPECT_EQ("", PreferenceHelper::simpleEncrypt("text", true));
        EXPECT_EQ("", PreferenceHelper::simpleDecrypt("dGV4dA=="));
    }
    EXPECT_EQ("kept", PreferenceHelper::getValue("plain", ""));
    // The value is there, as the line before shows, but a read that asks for descrambling falls
    // back to the default without a usable key.
    EXPECT_EQ("default", PreferenceHelper::getValue("plain", "default", true));
}

TEST_F(PreferenceHelperTest, AFileOfAnotherShapeReadsAsAnEmptyStoreThatTheNextWriteReplaces)
{
    // The test writes the file itself before the helper has been used, so it makes the folder
    // first.
    QDir().mkpath(QString::fromStdString(sessionsFolder()));
    for (const char* content : {"[\"a\"]", "{\"broken\":", ""}) {
        SCOPED_TRACE(content);
        // The round before left k in memory; without this the helper would answer from there and
        // not look at the new content.
        PreferenceHelper::forgetCache();
        writeFile(preferenceFile(), content);
        EXPECT_EQ("d", PreferenceHelper::getValue("broken", "d"));
        PreferenceHelper::setValue("k", "v", false);
        // The whole object is compared, so a remnant of the old content would fail as well.
        EXPECT_EQ(QJsonObject({{"k", "v"}}), parseObject(preferenceText()));
    }

    // A member that is not a text reads as missing.
    PreferenceHelper::forgetCache();
    writeFile(preferenceFile(), R"({"number": 5, "object": {"a": "b"}, "text": "t"})");
    EXPECT_EQ("d", PreferenceHelper::getValue("number", "d"));
    EXPECT_EQ("d", PreferenceHelper::getValue("object", "d"));
    EXPECT_EQ("t", PreferenceHelper::getValue("text", "d"));

    // Removing a key that is not there still writes the file, in its own indented form.
    PreferenceHelper::forgetCache();
    writeFile(preferenceFile(), R"({"text":"t"})");
    PreferenceHelper::removeValue("absent");
    EXPECT_EQ("{\n    \"text\": \"t\"\n}\n", preferenceText());
}

TEST_F(PreferenceHelperTest, AnUnreadableFileGivesDefaultsAndAnUnwritableOneKeepsChangesForTheRun)
{
    // A folder in the file's place cannot be opened: reads give defaults, writes are dropped.
    QDir().mkpath(QString::fromStdString(preferenceFile()));
    PreferenceHelper::setValue("k", "v", false);
    EXPECT_EQ("d", PreferenceHelper::getValue("k", "d"));
    // The folder has to go before a link can take its name.
    QDir(QString::fromStdString(preferenceFile())).removeRecursively();

    // A file that takes no writes (a link into a read-only file system) keeps changes in memory for the run.
    ASSERT_TRUE(QFile::link("/proc/version", QString::fromStdString(preferenceFile())));
    // Unlike the folder, /proc/version opens for reading; its text is no JSON object and counts as
    // an empty store. The write to disk then fails, but the value stays in memory, which the next
    // read shows.
    PreferenceHelper::setValue("k", "changed", false);
    EXPECT_EQ("changed", PreferenceHelper::getValue("k", "d"));
    EXPECT_EQ(std::string::npos, readFile(preferenceFile()).find("changed"));
}

TEST_F(PreferenceHelperTest, AReaderDuringManyRewritesOnlySeesWholeObjects)
{
    // Puts a whole object in place before the reader starts.
    PreferenceHelper::setValue("counter", "0", false);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> broken{0};
    const QString path = QString::fromStdString(preferenceFile());
    // Parses the file over and over while this thread rewrites it. An open that fails is not
    // counted, so broken means only content that was read and is not a whole object.
    std::thread reader([&] {
        while (!stop) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                if (!QJsonDocument::fromJson(file.readAll()).isObject()) {
                    ++broken;
                }
                ++reads;
            }
        }
    });
    // Makes each version over 2000 bytes long, which gives a reader more chance to meet a
    // half-written file if one were ever visible.
    const std::string padding(2000, 'p');
    for (int i = 1; i <= 300; ++i) {
        PreferenceHelper::setValue("counter", std::to_string(i) + padding, false);
    }
    stop = true;
    reader.join();
    // Without a single successful read, the zero in the next check would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(0, broken);
    EXPECT_EQ("300" + padding, PreferenceHelper::getValue("counter", ""));
}

} // namespace
