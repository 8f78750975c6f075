// The download coordinator through the core server: real reads against the emulator's stores (bytes, SHA-1,
// versions, cancels, the full download pool, names), and a scripted file facade that plays the SDK's side of
// a read for what timing decides (the push limit, a cancel that meets the task's start).

#include "core/download/qx_download.h"
#include "core/nubokit/nubo_module_holder.h"
#include "core/qx_core_server.h"
#include "core/session/stored_session.h"
#include "main/shutdown.h"
#include "nubokit/inubofile.h"
#include "nubokit/nuboconfig.h"
#include "support/randombytes.h"
#include "support/scriptedfile.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include "../services_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using servicestest::ADA_USER_ID;

namespace {

// One element of a pushed snapshot, with the array it stood in.
struct Element {
    QString array;
    QJsonObject value;
};

class DownloadTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        static int tickets = 0;
        const std::string ssid = addTicket("ssid-download-" + std::to_string(++tickets), {ADA_USER_ID});
        ASSERT_TRUE(server.getUserMgr()->appLogin(QString::fromStdString(ssid)).data);
        connection = QObject::connect(downloader(), &QxDownload::sendPushDownloadState,
                                      [this](const QString& text) { pushes.push_back(text); });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        downloader()->setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
        server.getUserMgr()->logout(true);
        // The sign-out removes the stored session on the user manager's own queue; left running, it would
        // meet the preference store's destruction at the program's exit.
        server.getUserMgr()->waitForStoredSession();
        StoredSession::instance().remove();
    }

    static QxDownload* downloader()
    {
        return qobject_cast<QxDownload*>(QxCore::getCoreServerInstance()->getDownloader());
    }

    // A cloud file of the emulator; answers its bytes.
    static std::string cloudFile(const std::string& fileId, size_t size, const std::string& historyId = std::string(),
                                 const std::string& sha1 = std::string(), const char* store = "sx3")
    {
        const std::string bytes = testsupport::randomBytes(size, static_cast<unsigned>(fileId.size() * 31 + size));
        QJsonObject file{{"fileid", QString::fromStdString(fileId)},
                         {"groupid", "g-1"},
                         {"store", store},
                         {"bytesBase64", QString(QByteArray::fromStdString(bytes).toBase64())}};
        if (!historyId.empty())
            file["historyid"] = QString::fromStdString(historyId);
        if (!sha1.empty())
            file["sha1"] = QString::fromStdString(sha1);
        emulator->addCloudFile(file);
        return bytes;
    }

    // The download item that the web-page tab makes of a page element.
    static QString item(const QString& fileId, const QString& fileName, const QJsonObject& extra = QJsonObject())
    {
        QJsonObject object{{"fileId", fileId},
                           {"groupId", "g-1"},
                           {"fileName", fileName},
                           {"fileSize", 1000},
                           {"from", QString::fromUtf8(QJsonDocument(QJsonObject{{"id", fileId}}).toJson())}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return QString::fromUtf8(QJsonDocument(object).toJson());
    }
    static QString cancelItem(const QString& fileId, const QString& folder)
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"fileId", fileId}, {"folder", folder}}).toJson());
    }

    // Every element for `fileId` across the pushes, in order.
    std::vector<Element> elementsOf(const QString& fileId) const
    {
        std::vector<Element> found;
        for (const QString& push : pushes) {
            const QJsonObject snapshot = QJsonDocument::fromJson(push.toUtf8()).object();
            for (const QString array : {"queued", "failed", "success"})
                for (const QJsonValue& element : snapshot.value(array).toArray())
                    if (element["from"]["id"].toString() == fileId)
                        found.push_back({array, element.toObject()});
        }
        return found;
    }
    // Waits for the pushed end of `fileId`: its element in "failed" or "success".
    Element endOf(const QString& fileId)
    {
        Element end;
        const bool ended = processUntil([&] {
            for (const Element& element : elementsOf(fileId))
                if (element.array != "queued") {
                    end = element;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(ended) << fileId.toStdString();
        return end;
    }

    // Holds the replies of the object store for `delayMs`.
    static void slowStore(int delayMs)
    {
        testsupport::FaultRule rule = testsupport::faultRule("sx3", "/", "delay");
        rule.prefix = true;
        rule.delayMs = delayMs;
        emulator->addFault(rule);
    }
    static size_t storeRequests() { return emulator->requests("sx3").size(); }
    // Sends the object store's bodies `bytesPerSecond` bytes a second.
    static void trickleStore(int bytesPerSecond)
    {
        testsupport::FaultRule rule = testsupport::faultRule("sx3", "/", "trickle");
        rule.prefix = true;
        rule.bytes = bytesPerSecond;
        emulator->addFault(rule);
    }

    static std::string sha1sum(const std::string& path)
    {
        return testsupport::runShell("sha1sum " + testsupport::shellQuote(path)).output.substr(0, 40);
    }

    QxCore::QxCoreServer& server = *QxCore::getCoreServerInstance();
    testsupport::TempDir folder;
    QString folderPath = QString::fromStdString(folder.path());
    std::vector<QString> pushes;
    QMetaObject::Connection connection;
};

TEST_F(DownloadTest, FileLandsWithItsBytesAndTheSnapshotsFollowItToTheEnd)
{
    const std::string bytes = cloudFile("f-land", 2 * 1024 * 1024);
    ASSERT_TRUE(server.downloadFiles({item("f-land", "report.docx")}, folderPath));
    const Element end = endOf("f-land");
    EXPECT_EQ("success", end.array.toStdString());
    EXPECT_TRUE(end.value["complete"].toBool());
    EXPECT_EQ(QDir::toNativeSeparators(folderPath) + "/", end.value["saveDir"].toString());
    EXPECT_EQ(1000, end.value["size"].toDouble());
    EXPECT_GT(end.value["timestamp"].toDouble(), 0);
    EXPECT_FALSE(end.value.contains("percent"));
    const std::string target = folder.file("report.docx");
    EXPECT_TRUE(testsupport::readFile(target) == bytes);
    EXPECT_EQ(emulator
                  ->addCloudFile(QJsonObject{{"fileid", "f-land"},
                                             {"groupid", "g-1"},
                                             {"store", "sx3"},
                                             {"bytesBase64", QString(QByteArray::fromStdString(bytes).toBase64())}})
                  .value("sha1")
                  .toString()
                  .toStdString(),
              sha1sum(target));

    // Before the end: queued elements whose percent never falls, "uploading" on each.
    int percent = 0;
    for (const Element& element : elementsOf("f-land")) {
        if (element.array != "queued")
            break;
        EXPECT_TRUE(element.value["uploading"].toBool());
        EXPECT_GE(element.value["percent"].toInt(), percent);
        percent = element.value["percent"].toInt();
    }
    // The snapshot keeps the indentation spaces and nothing else of the layout.
    EXPECT_FALSE(pushes.back().contains('\n'));
    EXPECT_TRUE(pushes.back().contains("    \"failed\": ["));

    // The next push no longer lists it.
    cloudFile("f-next", 100);
    const size_t before = pushes.size();
    ASSERT_TRUE(server.downloadFiles({item("f-next", "next.bin")}, folderPath));
    endOf("f-next");
    for (size_t i = before; i < pushes.size(); ++i)
        EXPECT_FALSE(pushes[i].contains("f-land")) << pushes[i].toStdString();
}

TEST_F(DownloadTest, AVersionIsReadByItsHistoryIdAndZeroOrNoneReadsTheCurrentFile)
{
    const std::string current = cloudFile("f-hist", 1000);
    const std::string seventh = cloudFile("f-hist", 700, "7");
    const struct {
        const char* name;
        QJsonObject extra;
        const std::string& bytes;
    } cases[] = {
        {"v7", {{"historyId", "7"}}, seventh},
        {"v0", {{"historyId", "0"}}, current},
        {"none", {}, current},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = folderPath + "/" + c.name;
        QDir().mkpath(sub);
        ASSERT_TRUE(server.downloadFiles({item("f-hist", "h.bin", c.extra)}, sub));
        pushes.clear();
        EXPECT_EQ("success", endOf("f-hist").array.toStdString());
        EXPECT_TRUE(testsupport::readFile((sub + "/h.bin").toStdString()) == c.bytes);
    }
}

TEST_F(DownloadTest, AFailedCheckReportsTheReadersFailureAndLeavesNoFile)
{
    cloudFile("f-bad", 5000, std::string(), std::string(40, 'a'));
    ASSERT_TRUE(server.downloadFiles({item("f-bad", "bad.bin")}, folderPath));
    const Element end = endOf("f-bad");
    EXPECT_EQ("failed", end.array.toStdString());
    EXPECT_TRUE(end.value["failed"].toBool());
    EXPECT_NE("cancel", end.value["result"].toString().toStdString());
    EXPECT_FALSE(end.value["message"].toString().isEmpty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("bad.bin"))));
}

TEST_F(DownloadTest, ACancelStopsARunningDownloadAndAnUnknownEntryDoesNotEndTheList)
{
    cloudFile("f-slow", 5000);
    slowStore(60000);
    ASSERT_TRUE(server.downloadFiles({item("f-slow", "slow.bin")}, folderPath));
    ASSERT_TRUE(processUntil([] { return storeRequests() > 0; }));
    ASSERT_TRUE(server.cancelFileDownload({cancelItem("f-unknown", folderPath), cancelItem("f-slow", folderPath)}));
    const Element end = endOf("f-slow");
    EXPECT_EQ("failed", end.array.toStdString());
    EXPECT_EQ("cancel", end.value["result"].toString().toStdString());
    EXPECT_EQ(QString::fromUtf8("已取消"), end.value["message"].toString());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("slow.bin"))));
}

TEST_F(DownloadTest, TheFolderAndIdThatThePageWasToldCancelADownloadWhoseFolderOrIdHoldsTheKeySeparator)
{
    const struct {
        const char* fileId;
        const char* folder;
    } cases[] = {{"f-pipe-folder", "ho|me"}, {"f|pipe|id", "home"}, {"f|pipe-both", "a|b|"}};
    // About half a minute for each file, unless the cancel stops it.
    trickleStore(2048);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileId);
        const QString id = QString::fromUtf8(c.fileId);
        const QString sub = folderPath + "/" + QString::fromUtf8(c.folder);
        ASSERT_TRUE(QDir().mkpath(sub));
        testsupport::writeFile((sub + "/mine.txt").toStdString(), "mine");
        const std::string bytes = cloudFile(c.fileId, 64 * 1024);
        ASSERT_TRUE(server.downloadFiles({item(id, "p.bin")}, sub));
        ASSERT_TRUE(processUntil([&] {
            const std::vector<Element> elements = elementsOf(id);
            return !elements.empty() && elements.back().value["percent"].toInt() > 0;
        }));

        // The page sends back the id and the folder it was told.
        const QString saveDir = elementsOf(id).back().value["saveDir"].toString();
        EXPECT_EQ(QDir::toNativeSeparators(sub) + "/", saveDir);
        const auto cancelled = std::chrono::steady_clock::now();
        ASSERT_TRUE(server.cancelFileDownload({cancelItem(id, saveDir)}));
        const Element end = endOf(id);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(10));
        EXPECT_EQ("failed", end.array.toStdString());
        EXPECT_EQ("cancel", end.value["result"].toString().toStdString());
        EXPECT_EQ(saveDir, end.value["saveDir"].toString());

        // What was there, and the partial file that a later download of the file resumes.
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ((QStringList{"mine.txt", "p.bin.dl"}), QDir(sub).entryList(all));
        EXPECT_EQ("mine", testsupport::readFile((sub + "/mine.txt").toStdString()));
        const QString sha1 =
            QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex();
        ASSERT_EQ(QStringList{sha1 + ".sha1"}, QDir(sub + "/p.bin.dl").entryList(all));
        const std::string partial = testsupport::readFile((sub + "/p.bin.dl/" + sha1 + ".sha1").toStdString());
        EXPECT_FALSE(partial.empty());
        EXPECT_TRUE(bytes.compare(0, partial.size(), partial) == 0);
    }
}

TEST_F(DownloadTest, ACancelOfADownloadQueuedBehindAFullPoolEndsAtOnceAndItMayStartAgain)
{
    const int poolSize = NuboConfig::instance()->downloadMaxThreadCount();
    QStringList slow;
    QStringList cancels;
    for (int i = 0; i < poolSize; ++i) {
        const QString id = QStringLiteral("f-full-%1").arg(i);
        cloudFile(id.toStdString(), 100);
        slow << item(id, id);
        cancels << cancelItem(id, folderPath);
    }
    cloudFile("f-queued", 100);
    slowStore(60000);
    ASSERT_TRUE(server.downloadFiles(slow, folderPath));
    ASSERT_TRUE(processUntil([&] { return storeRequests() == static_cast<size_t>(poolSize); }));

    ASSERT_TRUE(server.downloadFiles({item("f-queued", "queued.bin")}, folderPath));
    ASSERT_TRUE(server.cancelFileDownload({cancelItem("f-queued", folderPath)}));
    // Ended inside the cancel; its end reaches the page once.
    EXPECT_EQ("failed", endOf("f-queued").array.toStdString());
    ASSERT_EQ(1u, elementsOf("f-queued").size());
    EXPECT_EQ(QString::fromUtf8("已取消"), elementsOf("f-queued").back().value["message"].toString());

    // A new request starts it again; once the pool is free it lands.
    emulator->clearFaults();
    pushes.clear();
    ASSERT_TRUE(server.downloadFiles({item("f-queued", "queued.bin")}, folderPath));
    ASSERT_TRUE(server.cancelFileDownload(cancels));
    EXPECT_EQ("success", endOf("f-queued").array.toStdString());
    for (int i = 0; i < poolSize; ++i)
        EXPECT_EQ("failed", endOf(QStringLiteral("f-full-%1").arg(i)).array.toStdString());
}

TEST_F(DownloadTest, NamesAreReducedToTheirLeafAndNamesThatCannotBeFilesAreReportedOnce)
{
    const std::string bytes = cloudFile("f-name", 100);
    const QString refused[] = {"", "..", "dir/", " . .. "};
    QStringList items{item("f-name", "../x")};
    for (int i = 0; i < 4; ++i)
        items << item(QStringLiteral("f-refused-%1").arg(i), refused[i]);
    ASSERT_TRUE(server.downloadFiles(items, folderPath));
    EXPECT_EQ("success", endOf("f-name").array.toStdString());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(refused[i].toStdString());
        endOf(QStringLiteral("f-refused-%1").arg(i));
        const std::vector<Element> elements = elementsOf(QStringLiteral("f-refused-%1").arg(i));
        ASSERT_EQ(1u, elements.size());
        EXPECT_EQ("failed", elements[0].array.toStdString());
        EXPECT_EQ("invalidFileName", elements[0].value["result"].toString().toStdString());
        EXPECT_TRUE(elements[0].value["message"].toString().contains(refused[i]));
    }
    EXPECT_TRUE(testsupport::readFile(folder.file("x")) == bytes);
    EXPECT_EQ(QStringList{"x"}, QDir(folderPath).entryList(QDir::Files | QDir::NoDotAndDotDot));
    // Only the one download asked the service.
    EXPECT_EQ(1u, requestsTo("/api/v3/", "kwel").size());
}

// Names that a browser would save land shortened and cleaned, each copy too: none of them may be too long for
// what the download puts beside its target ("<name>.dl", "<name>.<40 hex>.sha1").
TEST_F(DownloadTest, LongNamesAndNamesWithControlCharactersLandAsTheirShortenedNames)
{
    const QString wide(1, QChar(0x6587));
    const struct {
        const char* id;
        QString fileName;
        QString landed;
    } cases[] = {
        {"f-253", QString(249, 'n') + ".txt", QString(205, 'n') + ".txt"},
        {"f-254", QString(250, 'n') + ".txt", QString(201, 'n') + " (1).txt"},
        {"f-255", QString(251, 'n') + ".txt", QString(201, 'n') + " (2).txt"},
        {"f-250", QString(246, 'x') + ".txt", QString(205, 'x') + ".txt"},
        {"f-250-copy", QString(246, 'x') + ".txt", QString(201, 'x') + " (1).txt"},
        {"f-cjk", wide.repeated(86) + ".txt", wide.repeated(68) + ".txt"},
        {"f-bell", QString::fromUtf8("bell\u0007.txt"), "bell_.txt"},
        {"f-newline", "line\nbreak.txt", "line_break.txt"},
        {"f-long-extension", QString(200, 'r') + "." + QString(20, 'e'), QString(200, 'r') + "." + QString(8, 'e')},
    };
    QStringList items;
    std::map<QString, std::string> bytes;
    for (const auto& c : cases) {
        bytes[c.landed] = cloudFile(c.id, 1000 + items.size());
        items << item(c.id, c.fileName);
    }
    ASSERT_TRUE(server.downloadFiles(items, folderPath));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Element end = endOf(c.id);
        EXPECT_EQ("success", end.array.toStdString()) << end.value["message"].toString().toStdString();
        EXPECT_TRUE(testsupport::readFile((folderPath + "/" + c.landed).toStdString()) == bytes[c.landed]);
    }
    QStringList landed;
    for (const auto& entry : bytes)
        landed << entry.first;
    landed.sort();
    EXPECT_EQ(landed.join('\n').toStdString(),
              QDir(folderPath)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
                  .join('\n')
                  .toStdString());
}

TEST_F(DownloadTest, APageFileNeverReplacesAFileThereAndEqualNamesGetFilesOfTheirOwn)
{
    folder.writeFile("report.docx", "mine");
    folder.writeFile(".bashrc", "my shell");
    const std::string first = cloudFile("f-same-1", 100);
    const std::string second = cloudFile("f-same-2", 200);
    const std::string dot = cloudFile("f-dot", 300);
    ASSERT_TRUE(server.downloadFiles(
        {item("f-same-1", "report.docx"), item("f-same-2", "report.docx"), item("f-dot", ".bashrc")}, folderPath));
    for (const char* id : {"f-same-1", "f-same-2", "f-dot"})
        EXPECT_EQ("success", endOf(id).array.toStdString()) << id;
    EXPECT_EQ("mine", testsupport::readFile(folder.file("report.docx")));
    EXPECT_EQ("my shell", testsupport::readFile(folder.file(".bashrc")));
    EXPECT_TRUE(testsupport::readFile(folder.file("report (1).docx")) == first);
    EXPECT_TRUE(testsupport::readFile(folder.file("report (2).docx")) == second);
    EXPECT_TRUE(testsupport::readFile(folder.file("bashrc")) == dot);
    // The page's own element comes back as it was.
    EXPECT_EQ("f-dot", endOf("f-dot").value["from"].toObject()["id"].toString().toStdString());
}

// A download's side folder and partial files are made by its transfer, after the request that named it, and
// the partial file is named by a SHA-1 that only the transfer learns: a page that names its other files as
// those of its first file must not have them share a path with it, whichever comes first in its request.
TEST_F(DownloadTest, FilesNamedAsAnotherDownloadsSideFolderOrPartialFileLandWithTheirOwnBytes)
{
    const struct {
        const char* name;
        const char* store;
        bool firstFileFirst;
    } cases[] = {
        {"Sx3, the first file first", "sx3", true},
        {"Sx3, the first file last", "sx3", false},
        {"S3, the first file first", "s3", true},
        {"S3, the first file last", "s3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = folderPath + "/" + c.store + (c.firstFileFirst ? "-first" : "-last");
        ASSERT_TRUE(QDir().mkpath(sub));
        const std::string prefix = std::string(c.store) + (c.firstFileFirst ? "-first-" : "-last-");
        const std::string large = cloudFile(prefix + "a", 4 * 1024 * 1024, std::string(), std::string(), c.store);
        const std::string dl = cloudFile(prefix + "dl", 3000, std::string(), std::string(), c.store);
        const std::string partial = cloudFile(prefix + "partial", 2000, std::string(), std::string(), c.store);
        const QString sha1 =
            QCryptographicHash::hash(QByteArray::fromStdString(large), QCryptographicHash::Sha1).toHex();
        const QString partialName = std::string(c.store) == "s3" ? "a.s3.sha1" : "a." + sha1 + ".sha1";
        const QString partialStem = partialName.left(partialName.lastIndexOf('.'));

        QStringList items{item(QString::fromStdString(prefix + "dl"), "a.dl"),
                          item(QString::fromStdString(prefix + "partial"), partialName)};
        const QString first = item(QString::fromStdString(prefix + "a"), "a");
        c.firstFileFirst ? items.prepend(first) : items.append(first);
        ASSERT_TRUE(server.downloadFiles(items, sub));
        for (const char* id : {"a", "dl", "partial"}) {
            const Element end = endOf(QString::fromStdString(prefix + id));
            EXPECT_EQ("success", end.array.toStdString())
                << id << ": " << end.value["message"].toString().toStdString();
        }

        // The later ones take the next free names; each file holds its own bytes, and nothing else is left.
        const std::map<QString, const std::string*> landed = c.firstFileFirst
            ? std::map<QString, const std::string*>{{"a", &large},
                                                    {"a (1).dl", &dl},
                                                    {partialStem + " (1).sha1", &partial}}
            : std::map<QString, const std::string*>{{"a (1)", &large}, {"a.dl", &dl}, {partialName, &partial}};
        QStringList names;
        for (const auto& file : landed) {
            names << file.first;
            EXPECT_TRUE(testsupport::readFile((sub + "/" + file.first).toStdString()) == *file.second)
                << file.first.toStdString();
        }
        names.sort();
        EXPECT_EQ(names.join('\n').toStdString(),
                  QDir(sub)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                      .join('\n')
                      .toStdString());
    }
}

TEST_F(DownloadTest, OneDownloadPerFileAndFolder)
{
    cloudFile("f-twice", 100);
    QDir().mkpath(folderPath + "/a");
    QDir().mkpath(folderPath + "/b");
    ASSERT_TRUE(server.downloadFiles({item("f-twice", "t.bin"), item("f-twice", "t.bin")}, folderPath + "/a"));
    ASSERT_TRUE(server.downloadFiles({item("f-twice", "t.bin")}, folderPath + "/b/"));
    ASSERT_TRUE(processUntil([&] {
        return QFile::exists(folderPath + "/a/t.bin") && QFile::exists(folderPath + "/b/t.bin") &&
            elementsOf("f-twice").size() >= 2 && elementsOf("f-twice").back().array == "success";
    }));
    processUntil([&] { return requestsTo("/api/v3/", "kwel").size() >= 2; });
    EXPECT_EQ(2u, requestsTo("/api/v3/", "kwel").size());
}

TEST_F(DownloadTest, ASignOutEndsTheUsersDownloadsBeforeTheNextSignInAndLeavesNoFile)
{
    cloudFile("f-out-running", 5000);
    slowStore(60000);
    ASSERT_TRUE(server.downloadFiles({item("f-out-running", "running.bin")}, folderPath));
    ASSERT_TRUE(processUntil([] { return storeRequests() > 0; }));
    server.getUserMgr()->logout(true);
    const Element end = endOf("f-out-running");
    EXPECT_EQ("failed", end.array.toStdString());
    EXPECT_EQ("cancel", end.value["result"].toString().toStdString());
    // Its claim goes at once, the partial file of no bytes once its task has stopped.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("running.bin"))));
    EXPECT_TRUE(processUntil(
        [&] { return QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); }));

    // The next user's pages hear nothing of it.
    emulator->clearFaults();
    ASSERT_TRUE(server.getUserMgr()->appLogin(QString::fromStdString(addTicket("ssid-after-out", {ADA_USER_ID}))).data);
    cloudFile("f-out-next", 100);
    pushes.clear();
    ASSERT_TRUE(server.downloadFiles({item("f-out-next", "next.bin")}, folderPath));
    EXPECT_EQ("success", endOf("f-out-next").array.toStdString());
    processPending();
    EXPECT_TRUE(elementsOf("f-out-running").empty());
}

TEST_F(DownloadTest, QuitEndsWithinItsBoundWhateverTheServiceHoldsAndLeavesNothingThatCannotResume)
{
    const struct {
        const char* name;
        const char* role;
        const char* path;
        // What the quit says of the SDK, and how long it may take from the user's quit to the process's end.
        const char* sdk;
        std::chrono::milliseconds bound;
    } cases[] = {
        // The store's transfer hears the cancel at once: everything ends and the SDK closes.
        {"a transfer that the store holds", "sx3", "/", "closed", std::chrono::seconds(5)},
        // The download-information request hears nothing until its reply: the SDK is left open at the bound.
        {"a download-information request that the service holds", "kwel", "/api/v3/groups/g-1/files/", "left open",
         std::chrono::milliseconds(SHUTDOWN_WAIT_MS) + std::chrono::seconds(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        cloudFile("f-quit", 5000);
        const testsupport::TempDir place;
        place.writeFile("slow.bin", "kept");
        // Long past the bound: a quit that waited for it would fail, not hang.
        testsupport::FaultRule stall = testsupport::faultRule(c.role, c.path, "delay");
        stall.prefix = true;
        stall.delayMs = 60000;
        emulator->addFault(stall);
        const testsupport::TempDir data;
        const std::string environment = "XDG_DATA_HOME=" + testsupport::shellQuote(data.path()) +
            " OSTREL_DEPLOYMENT=" + testsupport::shellQuote(emulator->deploymentPath()) + " ";
        const std::string go = data.file("go");
        testsupport::ShellResult result;
        std::thread program([&] {
            result = testsupport::runShell(environment + APP_CORE_PROBE_PATH " download-quit " +
                                           addTicket("ssid-quit-" + std::string(c.role), {ADA_USER_ID}) + " f-quit " +
                                           testsupport::shellQuote(place.path()) + " " + testsupport::shellQuote(go));
        });
        const bool held = processUntil([&] { return !requestsTo(c.path, c.role).empty(); });
        const auto quit = std::chrono::steady_clock::now();
        testsupport::writeFile(go, "");
        program.join();
        const auto took = std::chrono::steady_clock::now() - quit;
        ASSERT_TRUE(held);
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ(std::string(c.sdk) + "\n", result.output);
        EXPECT_LT(took, c.bound);
        EXPECT_EQ("kept", testsupport::readFile(place.file("slow.bin")));
        EXPECT_EQ(QStringList{"slow.bin"},
                  QDir(QString::fromStdString(place.path()))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // What the program stores was written before it ended.
        EXPECT_NE("", testsupport::runShell(environment + APP_CORE_PROBE_PATH " session load").output);
    }
}

TEST_F(DownloadTest, NothingStartsWhileSignedOut)
{
    cloudFile("f-out", 100);
    server.getUserMgr()->logout(true);
    EXPECT_FALSE(server.downloadFiles({item("f-out", "out.bin")}, folderPath));
    EXPECT_FALSE(server.cancelFileDownload({cancelItem("f-out", folderPath)}));
    processPending();
    EXPECT_TRUE(elementsOf("f-out").empty());
    for (const testsupport::RecordedRequest& request : requestsTo("/", "kwel"))
        EXPECT_EQ(std::string::npos, request.target.find("f-out")) << request.target;
}

} // namespace

namespace {

using testsupport::ScriptedFile;

class ScriptedDownloadTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        std::unique_ptr<nubokit::INuboFile> scripted(file = new ScriptedFile());
        NuboModuleHolder::instance().file.swap(scripted);
        sdkFile = std::move(scripted);
        // Each test's time starts long after the pushes of the tests before it.
        static qint64 start = 1700000000000;
        now = start += 3600 * 1000;
        downloader()->setClock([this] { return now; });
    }
    void TearDown() override
    {
        NuboModuleHolder::instance().file.swap(sdkFile);
        DownloadTest::TearDown();
    }

    // Runs `report` on a thread of its own, as the SDK's pool would, and delivers what it queued.
    template <typename Report> void fromPool(size_t read, Report report)
    {
        std::shared_ptr<nubokit::INuboFileCallbackVoid> callback = file->reads.at(read).callback.lock();
        ASSERT_TRUE(callback);
        std::thread([&] { report(*callback); }).join();
        callback.reset();
        processPending();
    }
    // The element of `fileId` in the last push: its array and percent, "array:percent".
    std::string lastOf(const QString& fileId) const
    {
        const QJsonObject snapshot = QJsonDocument::fromJson(pushes.back().toUtf8()).object();
        for (const QString array : {"queued", "failed", "success"})
            for (const QJsonValue& element : snapshot.value(array).toArray())
                if (element["from"]["id"].toString() == fileId)
                    return array.toStdString() +
                        (array == "queued" ? ":" + std::to_string(element["percent"].toInt()) : "");
        return "absent";
    }

    // The ends that the pushes from `first` on list, in order, each as "array:id".
    std::vector<std::string> endsFrom(size_t first) const
    {
        std::vector<std::string> ends;
        for (size_t i = first; i < pushes.size(); ++i) {
            const QJsonObject snapshot = QJsonDocument::fromJson(pushes[i].toUtf8()).object();
            for (const QString array : {"failed", "success"})
                for (const QJsonValue& element : snapshot.value(array).toArray())
                    ends.push_back(array.toStdString() + ":" + element["from"]["id"].toString().toStdString());
        }
        return ends;
    }

    ScriptedFile* file = nullptr;
    std::unique_ptr<nubokit::INuboFile> sdkFile;
    qint64 now = 0;
};

TEST_F(ScriptedDownloadTest, ProgressPushesAtMostOnceASecondAcrossDownloadsAndEndsPushAtOnce)
{
    ASSERT_TRUE(server.downloadFiles({item("a", "a.bin"), item("b", "b.bin")}, folderPath));
    ASSERT_EQ(2u, file->reads.size());
    EXPECT_TRUE(pushes.empty());
    fromPool(0, [](auto& sdk) { EXPECT_FALSE(sdk.isCanceled()); });
    fromPool(1, [](auto& sdk) { EXPECT_FALSE(sdk.isCanceled()); });

    fromPool(0, [](auto& sdk) { sdk.onProcess(100, 10); });
    ASSERT_EQ(1u, pushes.size());
    EXPECT_EQ("queued:10", lastOf("a"));
    EXPECT_EQ("queued:0", lastOf("b"));

    now += 500;
    fromPool(1, [](auto& sdk) { sdk.onProcess(200, 50); });
    now += 500;
    fromPool(0, [](auto& sdk) { sdk.onProcess(100, 20); });
    EXPECT_EQ(1u, pushes.size());

    now += 1;
    fromPool(1, [](auto& sdk) { sdk.onProcess(200, 100); });
    ASSERT_EQ(2u, pushes.size());
    EXPECT_EQ("queued:20", lastOf("a"));
    EXPECT_EQ("queued:50", lastOf("b"));

    fromPool(0, [](auto& sdk) { sdk.onSuccessed(); });
    ASSERT_EQ(3u, pushes.size());
    EXPECT_EQ("success", lastOf("a"));

    // Nothing known of the size yet: 0 percent.
    now += 5000;
    fromPool(1, [](auto& sdk) { sdk.onProcess(0, 150); });
    ASSERT_EQ(4u, pushes.size());
    EXPECT_EQ("absent", lastOf("a"));
    EXPECT_EQ("queued:0", lastOf("b"));

    fromPool(1, [](auto& sdk) { sdk.onFailed(403, "InvalidAccount", "no such account"); });
    ASSERT_EQ(5u, pushes.size());
    const QJsonObject failed =
        QJsonDocument::fromJson(pushes.back().toUtf8()).object()["failed"].toArray().at(0).toObject();
    EXPECT_EQ("InvalidAccount", failed["result"].toString().toStdString());
    EXPECT_EQ("no such account", failed["message"].toString().toStdString());
}

TEST_F(ScriptedDownloadTest, AnIdAndAFolderThatTheSeparatorJoinsToTheSameTextAreTwoDownloads)
{
    // "a|<folder>/c" into "<folder>/d", and "a" into "<folder>/c|<folder>/d".
    const QString first = folderPath + "/d";
    const QString second = folderPath + "/c|" + folderPath + "/d";
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    ASSERT_TRUE(server.downloadFiles({item("a|" + folderPath + "/c", "one.bin")}, first));
    ASSERT_TRUE(server.downloadFiles({item("a", "two.bin")}, second));
    ASSERT_EQ(2u, file->reads.size());
    fromPool(0, [](auto& sdk) { EXPECT_FALSE(sdk.isCanceled()); });
    fromPool(1, [](auto& sdk) { EXPECT_FALSE(sdk.isCanceled()); });
    fromPool(0, [](auto& sdk) { sdk.onProcess(100, 10); });
    const QJsonArray queued = QJsonDocument::fromJson(pushes.back().toUtf8()).object()["queued"].toArray();
    ASSERT_EQ(2, queued.size());
    for (const QJsonValue& element : queued)
        EXPECT_EQ(element["from"]["id"] == "a" ? second + "/" : first + "/", element["saveDir"].toString());

    // Each cancel reaches its own download alone.
    ASSERT_TRUE(server.cancelFileDownload({cancelItem("a", second + "/")}));
    EXPECT_FALSE(file->reads[0].token->isCanceled());
    EXPECT_TRUE(file->reads[1].token->isCanceled());
    ASSERT_TRUE(server.cancelFileDownload({cancelItem("a|" + folderPath + "/c", first)}));
    EXPECT_TRUE(file->reads[0].token->isCanceled());
    for (size_t read : {0, 1})
        fromPool(read, [](auto& sdk) { sdk.onFailed(0, "cancel", "cancel"); });
    EXPECT_TRUE(downloader()->isEmpty());
}

TEST_F(ScriptedDownloadTest, ACancelEndsTheDownloadOnceWhetherItCameBeforeOrAfterTheTaskStarted)
{
    for (const bool startedFirst : {false, true}) {
        SCOPED_TRACE(startedFirst ? "the task started first" : "the cancel came first");
        // Past the interval after the last end's push, so that this end is pushed at once.
        now += 1000;
        pushes.clear();
        file->reads.clear();
        ASSERT_TRUE(server.downloadFiles({item("c", "c.bin")}, folderPath));
        if (startedFirst)
            fromPool(0, [](auto& sdk) { EXPECT_FALSE(sdk.isCanceled()); });

        ASSERT_TRUE(server.cancelFileDownload({cancelItem("c", folderPath)}));
        EXPECT_TRUE(file->reads[0].token->isCanceled());
        if (startedFirst) {
            // The SDK ends it, once the transfer has stopped; progress on the way is dropped.
            fromPool(0, [](auto& sdk) { sdk.onProcess(100, 50); });
            EXPECT_TRUE(pushes.empty());
            fromPool(0, [](auto& sdk) {
                sdk.onFailed(0, "cancel", "cancel");
                sdk.onFailed(0, "cancel", "cancel");
            });
        } else {
            // Ended inside the cancel; the task, when it starts, reports to nobody.
            EXPECT_TRUE(file->reads[0].callback.expired());
        }
        ASSERT_EQ(1u, pushes.size());
        EXPECT_EQ("failed", lastOf("c"));
        EXPECT_TRUE(pushes.back().contains(QString::fromUtf8("已取消")));
    }
}

// Every push lists every running download, so ends that come close together go out together: the first at
// once, those within 250 ms of it in one push at the end of that interval (or in a push of progress that comes
// first), each listed in exactly one push.
TEST_F(ScriptedDownloadTest, EndsWithinAQuarterSecondOfAPushOfEndsGoOutTogetherAndEachOnce)
{
    QStringList items;
    for (const char* id : {"a", "b", "c", "d", "e", "f"})
        items << item(id, QString(id) + ".bin");
    ASSERT_TRUE(server.downloadFiles(items, folderPath));
    ASSERT_EQ(6u, file->reads.size());

    // A burst: the ends of a, b and c come in one turn of the event loop.
    std::thread([this] {
        file->reads[0].callback.lock()->onSuccessed();
        file->reads[1].callback.lock()->onFailed(403, "InvalidAccount", "no such account");
        file->reads[2].callback.lock()->onSuccessed();
    }).join();
    processPending();
    ASSERT_EQ(1u, pushes.size());
    EXPECT_EQ(std::vector<std::string>{"success:a"}, endsFrom(0));
    EXPECT_EQ("queued:0", lastOf("b"));
    ASSERT_TRUE(processUntil([&] { return pushes.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"failed:b", "success:c"}), endsFrom(1));
    EXPECT_EQ("queued:0", lastOf("d"));

    // Spread out: d ends 100 ms after that push, and a progress push past the limit of progress comes first.
    now += 100;
    fromPool(3, [](auto& sdk) { sdk.onSuccessed(); });
    EXPECT_EQ(2u, pushes.size());
    now += 1001;
    fromPool(4, [](auto& sdk) { sdk.onProcess(100, 40); });
    ASSERT_EQ(3u, pushes.size());
    EXPECT_EQ(std::vector<std::string>{"success:d"}, endsFrom(2));
    EXPECT_EQ("queued:40", lastOf("e"));

    // Past the interval an end goes out at once, alone.
    now += 250;
    fromPool(4, [](auto& sdk) { sdk.onSuccessed(); });
    ASSERT_EQ(4u, pushes.size());
    EXPECT_EQ(std::vector<std::string>{"success:e"}, endsFrom(3));
    EXPECT_EQ("queued:0", lastOf("f"));
    fromPool(5, [](auto& sdk) { sdk.onFailed(0, "cancel", "cancel"); });
    ASSERT_TRUE(processUntil([&] { return pushes.size() == 5; }));
    EXPECT_EQ(std::vector<std::string>{"failed:f"}, endsFrom(4));
    EXPECT_TRUE(downloader()->isEmpty());
}

// A sign-out's ends, and any end still waiting for its push, go out at once: nothing of them may reach the
// next user's pages.
TEST_F(ScriptedDownloadTest, EndsOfASignOutArePushedAtOnceWithTheEndsThatWaited)
{
    ASSERT_TRUE(server.downloadFiles({item("a", "a.bin"), item("b", "b.bin"), item("c", "c.bin")}, folderPath));
    fromPool(0, [](auto& sdk) { sdk.onSuccessed(); });
    fromPool(1, [](auto& sdk) { sdk.onSuccessed(); });
    ASSERT_EQ(1u, pushes.size());
    downloader()->endAllBut(QString());
    ASSERT_EQ(2u, pushes.size());
    EXPECT_EQ((std::vector<std::string>{"failed:c", "success:b"}), endsFrom(1));
    EXPECT_TRUE(downloader()->isEmpty());
}

// The SDK holds a callback only for the length of each call into it. When the download's end has left the
// coordinator while the pool thread that reported it still holds its callback, that thread lets go last: the
// callback is then destroyed on the GUI thread, after everything the pool thread did with it (which the
// ThreadSanitizer build checks).
TEST_F(ScriptedDownloadTest, ACallbackThatThePoolThreadLetsGoLastIsDestroyedAfterItsLastCall)
{
    ASSERT_TRUE(server.downloadFiles({item("e", "e.bin")}, folderPath));
    ASSERT_EQ(1u, file->reads.size());
    const std::weak_ptr<nubokit::INuboFileCallbackVoid> sdkCallback = file->reads[0].callback;
    QPointer<QxDownloadCallback> callback = dynamic_cast<QxDownloadCallback*>(sdkCallback.lock().get());
    ASSERT_TRUE(callback);

    std::atomic<bool> heldToTheEnd{false};
    std::thread pool([&sdkCallback, &heldToTheEnd] {
        const std::shared_ptr<nubokit::INuboFileCallbackVoid> held = sdkCallback.lock();
        if (!held || held->isCanceled())
            return;
        held->onSuccessed();
        // Held until the end has left the coordinator: this thread's is then the last reference.
        const auto deadline = std::chrono::steady_clock::now() + nubotasktest::WAIT_BOUND;
        while (sdkCallback.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        heldToTheEnd = sdkCallback.use_count() == 1;
    });
    // Nothing here waits on the pool thread itself: only the callback's own release orders its destruction.
    EXPECT_TRUE(processUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return callback.isNull();
    }));
    pool.join();
    EXPECT_TRUE(heldToTheEnd);
    EXPECT_EQ("success", lastOf("e"));
    EXPECT_TRUE(downloader()->isEmpty());
}

} // namespace
