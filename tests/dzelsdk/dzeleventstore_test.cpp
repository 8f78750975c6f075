/*
 * Checks that events handed to the store are kept as enciphered entries in a settings file and
 * come back once, in order. addEvent writes an entry under the event's tick, and popEvents returns
 * the readable ones and empties the store. The tests look at the result from three sides: through
 * the store itself, through a second QSettings on the same file, and from a child process. The
 * store is a singleton, so the settings folder and the deployment must be in place before its
 * first use, and each test starts by draining it.
 */
#include "dzeldeployment.h"
#include "dzeldeviceinfo.h"
#include "dzeleventstore.h"

#include "dzeltest.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <sys/stat.h>

using dzelsdk::DzelEvent;
using dzelsdk::DzelEventStore;
using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// Goes into the deployment file and again into the key that the decipher test works out by itself,
// so both sides must use this one constant.
const char SUFFIX[] = "qwerty";

QStringList namesOf(const QList<DzelEvent>& events)
{
    QStringList names;
    for (const DzelEvent& event : events) {
        names.append(event.getEventName());
    }
    return names;
}

// Runs in the child process: the names go back through output, joined by newlines with none at the
// end, and the return value is the exit code.
int popStore(std::string& output)
{
    output = namesOf(DzelEventStore::instance()->popEvents()).join('\n').toStdString();
    return 0;
}

// Registered during static initialisation; the name must be the one that is passed to runChild.
const dzeltest::ChildTaskName popStoreTask("pop-store", popStore);

// Every test of the store works in a private settings folder, set before the process makes its first settings
// object, with a deployment that names the key suffix.
class DzelEventStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new testsupport::TempDir;
        configHome = QString::fromStdString(dir->file("config"));
        // Qt looks here for the settings folder on Unix. The variable stays set for the rest of
        // the process.
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        deployment = dir->writeFile("deployment.json",
                                    std::string("{\"statistics\": {\"storeKeySuffix\": \"") + SUFFIX + "\"}}");
        ASSERT_TRUE(dzelsdk::DzelDeployment::loadFrom(QString::fromStdString(deployment)));
    }
    static void TearDownTestSuite() { delete dir; }

    // Popping removes whatever an earlier test left behind, so the tests do not depend on their
    // order.
    void SetUp() override { DzelEventStore::instance()->popEvents(); }

    // Builds the event from its stored form, because that keeps the given tick where a constructor
    // would take a new one. The name is pasted into the JSON unescaped, so it must not contain
    // quotes, backslashes or place markers such as %2.
    static DzelEvent event(const QString& name, long long tick)
    {
        return DzelEvent::fromJsonStr(QStringLiteral(R"({"type":"general","accountID":"acc","name":"%1",)"
                                                     R"("data":{"k":"v"},"eventTick":"%2","eventCount":"0"})")
                                          .arg(name)
                                          .arg(tick));
    }

    static QString storeFile()
    {
        // The search relies on there being a single .conf file below the folder. Before the store
        // has written anything, the result is an empty string.
        QDirIterator files(configHome, {"*.conf"}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

    // The raw entries, read through settings of the test's own on the same file.
    static QStringList storedKeys()
    {
        QSettings raw(storeFile(), QSettings::IniFormat);
        raw.beginGroup("dzelsdk/events");
        return raw.childKeys();
    }

    static testsupport::TempDir* dir;
    static QString configHome;
    static std::string deployment;
};

testsupport::TempDir* DzelEventStoreTest::dir = nullptr;
QString DzelEventStoreTest::configHome;
std::string DzelEventStoreTest::deployment;

TEST_F(DzelEventStoreTest, PopsEveryEventInKeyOrderAndEmpties)
{
    EXPECT_TRUE(DzelEventStore::instance()->popEvents().isEmpty());
    DzelEventStore* store = DzelEventStore::instance();
    store->addEvent(event("third", 1700000000300));
    store->addEvent(event("first", 1700000000100));
    store->addEvent(event("second", 1700000000200));
    // The keys are the ticks in decimal. All have 13 digits, so their order as text is also their
    // order in time, although they were added as 300, 100, 200.
    EXPECT_EQ((QStringList{"1700000000100", "1700000000200", "1700000000300"}), storedKeys());

    const QList<DzelEvent> events = store->popEvents();
    EXPECT_EQ((QStringList{"first", "second", "third"}), namesOf(events));
    EXPECT_EQ(1700000000100, events.first().getEventTick());
    EXPECT_EQ("acc", events.first().getAccountID());
    EXPECT_TRUE(store->popEvents().isEmpty());
    // Popping must clear the file as well, not just what the store returns next.
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(DzelEventStoreTest, AnEventOfTheSameTickReplacesTheEntry)
{
    DzelEventStore::instance()->addEvent(event("earlier", 1700000000500));
    DzelEventStore::instance()->addEvent(event("later", 1700000000500));
    EXPECT_EQ(QStringList{"1700000000500"}, storedKeys());
    EXPECT_EQ(QStringList{"later"}, namesOf(DzelEventStore::instance()->popEvents()));
}

TEST_F(DzelEventStoreTest, UnreadableEntriesAreDroppedAndRemoved)
{
    DzelEventStore::instance()->addEvent(event("kept", 1700000000700));
    {
        // The block ends the life of these settings, and the destructor writes out pending changes
        // before the store reads them.
        QSettings raw(storeFile(), QSettings::IniFormat);
        raw.setValue("dzelsdk/events/1700000000001", "not Base64 at all!");
        // 15 bytes are not a whole number of 16-byte AES blocks. The 32 bytes of the next entry
        // are, so that one gets as far as deciphering.
        raw.setValue("dzelsdk/events/1700000000002", QString::fromLatin1(QByteArray(15, 'x').toBase64()));
        raw.setValue("dzelsdk/events/1700000000003", QString::fromLatin1(QByteArray(32, 'x').toBase64()));
        raw.setValue("dzelsdk/events/1700000000004", "");
    }
    // Four bad entries and the good one. The bad ticks end in 001 to 004 and sort before 700, so a
    // pop in key order meets them first and must carry on.
    EXPECT_EQ(5, storedKeys().size());
    EXPECT_EQ(QStringList{"kept"}, namesOf(DzelEventStore::instance()->popEvents()));
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(DzelEventStoreTest, EntriesAreOwnerOnlyAndDecipherWithTheTool)
{
    DzelEventStore::instance()->addEvent(event("secret-name", 1700000000900));
    const QString path = storeFile();
    ASSERT_FALSE(path.isEmpty());
    struct stat file = {};
    ASSERT_EQ(0, stat(path.toLocal8Bit().constData(), &file));
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(0600u, file.st_mode & 0777u);
    ASSERT_EQ(0, stat(configHome.toLocal8Bit().constData(), &file));
    EXPECT_EQ(0700u, file.st_mode & 0777u);
    // Base64 alone would hide the name too, so it is the deciphering below that shows the
    // encryption.
    EXPECT_EQ(std::string::npos, testsupport::readFile(path.toStdString()).find("secret-name"));

    // The key: the first 16 hex digits of the MD5 of the serial and the suffix, used as 16 ASCII bytes.
    const std::string serial = dzelsdk::DzelBoardInfo::GetHardwareSerialNumber().toStdString();
    // printf %s adds no newline, which would change the digest, and tr removes the one that cut
    // leaves, so exactly 16 characters remain.
    const testsupport::ShellResult key =
        runShell("printf %s " + shellQuote(serial + SUFFIX) + " | md5sum | cut -c1-16 | tr -d '\\n'");
    ASSERT_EQ(16u, key.output.size());
    QSettings raw(path, QSettings::IniFormat);
    const std::string value = raw.value("dzelsdk/events/1700000000900").toString().toStdString();
    // openssl takes the key in hexadecimal, so the 16 characters become 32 digits, the length of
    // an AES-128 key.
    const testsupport::ShellResult plain =
        runShell("printf %s " + shellQuote(value) + " | base64 -d | openssl enc -d -aes-128-cbc -K " +
                 dzeltest::hex(key.output) + " -iv " + std::string(32, '0'));
    ASSERT_EQ(0, plain.exitCode);
    const QJsonObject stored = QJsonDocument::fromJson(QByteArray::fromStdString(plain.output)).object();
    EXPECT_EQ((QStringList{"accountID", "data", "eventCount", "eventTick", "failTimes", "name", "type"}),
              stored.keys());
    EXPECT_EQ("secret-name", stored.value("name").toString());
    EXPECT_EQ("1700000000900", stored.value("eventTick").toString());
}

TEST_F(DzelEventStoreTest, EntriesSurviveIntoTheNextProcess)
{
    DzelEventStore::instance()->addEvent(event("one", 1700000001100));
    DzelEventStore::instance()->addEvent(event("two", 1700000001200));
    // The child starts with nothing loaded, so it needs the same folder to find the entries and
    // the same deployment to derive their key.
    const testsupport::ShellResult child = dzeltest::runChild(
        "pop-store",
        "XDG_CONFIG_HOME=" + shellQuote(configHome.toStdString()) + " OSTREL_DEPLOYMENT=" + shellQuote(deployment));
    EXPECT_EQ(0, child.exitCode);
    EXPECT_EQ("one\ntwo", child.output);
    // The entries were added by this process, so its store must notice that another one has
    // removed them.
    EXPECT_TRUE(DzelEventStore::instance()->popEvents().isEmpty()) << "the other process took them";
}

} // namespace
