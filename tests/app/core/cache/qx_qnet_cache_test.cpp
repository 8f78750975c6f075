// The picture cache against the emulator's avatar pictures: what is fetched and what is used again, data URLs
// stored as PNG, and which load a done call belongs to when loads replace each other.
#include "core/cache/base64_util.h"
#include "core/cache/cache_data_loader.h"
#include "core/cache/qx_qnet_cache.h"
#include "core/cache/url_downloader.h"
#include "core/nubokit/qx_public_api.h"
#include "core/path_mgr.h"
#include "support/shell.h"

#include "../app_data_fixture.h"
#include "../services_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <stdexcept>

using QxCore::IQxQNetCacheData;
using QxCore::QxQNetCache;
using QxCore::QxQNetCacheExt;
using QxCore::QxQNetCacheExtraData;
using QxCore::QxQNetCacheInfo;
using QxCoreInner::CacheDataPool;

namespace {

// The program shuts the public downloader's module down as the application does at its end.
class PublicModuleShutdown : public ::testing::Environment {
public:
    void TearDown() override { QxPublicApi::uninit(); }
};
::testing::Environment* const publicModuleShutdown = ::testing::AddGlobalTestEnvironment(new PublicModuleShutdown);

// A cache whose done calls are kept, with the info each one read.
template <typename Cache> struct Recorded {
    Recorded()
    {
        cache.setDoneFunc([this] { done.push_back(cache.getCacheInfo()); });
    }
    Cache cache;
    std::vector<QxQNetCacheInfo> done;
};

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString dataUrl(const char* label, const QByteArray& bytes)
{
    return QString::fromLatin1(label) + QString::fromLatin1(bytes.toBase64());
}

QImage sample()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xE0));
    return image;
}

class QxQNetCacheTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        servicestest::ServicesTest::SetUp();
        poolSizeBefore = CacheDataPool::instance().size();
    }

    // Every loader of the test has left the pool: each run has ended, none is left running.
    void TearDown() override
    {
        EXPECT_TRUE(processUntil([&] { return CacheDataPool::instance().size() == poolSizeBefore; }));
    }

    static std::string avatarUrl(const std::string& name = "100001.png")
    {
        return emulator->url("kwel") + "/avatar/" + name;
    }
    static size_t avatarRequests() { return requestsTo("/avatar/", "kwel").size(); }

    static void faultAvatars(const std::string& action, int delayMs = 0)
    {
        testsupport::FaultRule rule;
        rule.role = "kwel";
        rule.path = "/avatar/";
        rule.prefix = true;
        rule.action = action;
        rule.delayMs = delayMs;
        emulator->addFault(rule);
    }
    static void delayAvatars(int delayMs) { faultAvatars("delay", delayMs); }

    template <typename Cache> void waitForDoneCalls(Recorded<Cache>& recorded, size_t count)
    {
        ASSERT_TRUE(processUntil([&] { return recorded.done.size() >= count; }));
        // A stray second call would already be queued once the load's work has ended.
        recorded.cache.waitForDone();
        processPending();
        ASSERT_EQ(count, recorded.done.size());
    }

    QString folder() const { return QString::fromStdString(cacheHome.path()); }
    std::string pathOf(const std::string& name) const { return cacheHome.file(name); }

    testsupport::TempDir cacheHome;
    size_t poolSizeBefore = 0;
};

TEST_F(QxQNetCacheTest, APictureIsFetchedOnceAndUsedAgainForEveryUrlThatDiffersOnlyInPunctuation)
{
    Recorded<QxQNetCache> first;
    first.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(first, 1);
    const std::string name = getPicNameFromUrl(QString::fromStdString(avatarUrl())).toStdString();
    EXPECT_TRUE(first.done[0].ready);
    EXPECT_EQ(pathOf(name), first.done[0].path.toStdString());
    EXPECT_TRUE(first.cache.isDataSetup());
    EXPECT_EQ("\x89PNG", testsupport::readFile(pathOf(name)).substr(0, 4));
    EXPECT_EQ(1u, avatarRequests());

    // The server is gone for these pictures now: only the cached file can answer.
    faultAvatars("close");
    for (const std::string& variant : {avatarUrl(), avatarUrl() + "?", avatarUrl("10-00-01.png")}) {
        SCOPED_TRACE(variant);
        Recorded<QxQNetCache> again;
        again.cache.load(QString::fromStdString(variant), folder());
        waitForDoneCalls(again, 1);
        EXPECT_TRUE(again.done[0].ready);
        EXPECT_EQ(pathOf(name), again.done[0].path.toStdString());
    }
    EXPECT_EQ(1u, avatarRequests());
}

TEST_F(QxQNetCacheTest, FailedFetchesReportTheirCauseAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::string url;
        const char* message;
        size_t requests;
    };
    const Case cases[] = {
        {"a picture the server does not have", emulator->url("kwel") + "/avatar/none.gif", "failed to download from: *",
         1},
        {"a local file", "file:///etc/hostname", "only http and https pictures are fetched", 0},
        {"a URL without a host", "https:///avatar/100001.png", "only http and https pictures are fetched", 0},
        {"another scheme", "ftp://kwel.localhost/avatar/100001.png", "only http and https pictures are fetched", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator->clearRequests();
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(QString::fromStdString(c.url), folder());
        waitForDoneCalls(recorded, 1);
        EXPECT_FALSE(recorded.done[0].ready);
        EXPECT_EQ("failed download url", recorded.done[0].errorCode.toStdString());
        expectOutcome(c.message, recorded.done[0].message.toStdString());
        EXPECT_EQ("", recorded.done[0].path.toStdString());
        EXPECT_EQ(c.requests, avatarRequests());
        EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    }
    // The failed fetch is logged in the application's SDK folder, never in the working directory.
    const QDir logs(PathMgr::getNubokitFolderPath() + "/nubokitlog");
    bool logged = false;
    for (const QString& name : logs.entryList(QDir::Files))
        logged = logged ||
            testsupport::readFile(logs.filePath(name).toStdString()).find("/avatar/none.gif") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(QxQNetCacheTest, DataUrlsAreStoredAsPngNamedByTheMd5OfTheirBytes)
{
    const QByteArray png = encoded(sample(), "PNG");
    const std::string bytesFile = cacheHome.writeFile("bytes", png.toStdString());
    const testsupport::ShellResult md5sum = testsupport::runShell("md5sum " + testsupport::shellQuote(bytesFile));
    ASSERT_EQ(0, md5sum.exitCode);
    const std::string expected = folder().toStdString() + "/" + md5sum.output.substr(0, 32) + ".png";

    // The same bytes under either label share one file.
    for (const char* label : {"data:image/png;base64,", "data:image/jpeg;base64,"}) {
        SCOPED_TRACE(label);
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(dataUrl(label, png), folder());
        waitForDoneCalls(recorded, 1);
        EXPECT_TRUE(recorded.done[0].ready);
        EXPECT_EQ(expected, recorded.done[0].path.toStdString());
    }
    EXPECT_EQ(png.toStdString(), testsupport::readFile(expected));

    // A JPEG picture is stored as PNG.
    const QByteArray jpeg = encoded(sample(), "JPEG");
    const QString jpegPath = Base64Util::download(dataUrl("data:image/jpeg;base64,", jpeg), folder());
    ASSERT_FALSE(jpegPath.isEmpty());
    EXPECT_TRUE(jpegPath.endsWith(".png"));
    EXPECT_EQ("\x89PNG", testsupport::readFile(jpegPath.toStdString()).substr(0, 4));
    EXPECT_EQ(QSize(8, 8), QImage(jpegPath).size());

    // The folder is made for the user alone.
    const QString nested = folder() + "/url_cache/all_users";
    EXPECT_FALSE(Base64Util::download(dataUrl("data:image/png;base64,", png), nested).isEmpty());
    EXPECT_EQ(OWNER_ONLY, QFileInfo(nested).permissions());
}

TEST_F(QxQNetCacheTest, DataUrlsThatDoNotSplitInTwoOrHoldNoPictureFail)
{
    const QString png = QString::fromLatin1(encoded(sample(), "PNG").toBase64());
    const QStringList urls{"data:image/png;base64" + png, "data:image/png;base64,," + png,
                           "data:image/png;base64," + png + ",", "data:image/png;base64,bm90IGEgcGljdHVyZQ=="};
    for (const QString& url : urls) {
        SCOPED_TRACE(url.left(40).toStdString());
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(url, folder());
        waitForDoneCalls(recorded, 1);
        EXPECT_FALSE(recorded.done[0].ready);
        EXPECT_EQ("failed download url", recorded.done[0].errorCode.toStdString());
        EXPECT_EQ("", recorded.done[0].message.toStdString());
    }
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(QxQNetCacheTest, AnEmptyUrlStartsNothing)
{
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString(), folder());
    // A later load's done call is the only one.
    recorded.cache.load(dataUrl("data:image/png;base64,", encoded(sample(), "PNG")), folder());
    waitForDoneCalls(recorded, 1);
    EXPECT_TRUE(recorded.done[0].ready);
}

TEST_F(QxQNetCacheTest, ALoadThatReplacesARunningOneIsTheOnlyOneToEnd)
{
    delayAvatars(400);
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(avatarUrl()), folder());
    recorded.cache.load(QString::fromStdString(avatarUrl("100002.png")), folder());
    waitForDoneCalls(recorded, 1);
    EXPECT_EQ(getPicNameFromUrl(QString::fromStdString(avatarUrl("100002.png"))),
              QFileInfo(recorded.done[0].path).fileName());
    // The first fetch goes on to its end unseen.
    ASSERT_TRUE(processUntil([&] { return CacheDataPool::instance().size() == poolSizeBefore; }));
    processPending();
    EXPECT_EQ(1u, recorded.done.size());
}

TEST_F(QxQNetCacheTest, ANoticeQueuedForAReplacedLoadDoesNotEndTheNewerOne)
{
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(dataUrl("data:image/png;base64,", encoded(sample(), "PNG")), folder());
    // Its work has ended and its notice waits in this thread's queue.
    recorded.cache.waitForDone();
    delayAvatars(200);
    recorded.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(recorded, 1);
    EXPECT_TRUE(recorded.done[0].ready);
    EXPECT_EQ(pathOf(getPicNameFromUrl(QString::fromStdString(avatarUrl())).toStdString()),
              recorded.done[0].path.toStdString());
}

TEST_F(QxQNetCacheTest, TwoLoadsOfOnePictureAtOnceFetchItOnceAndBothGetTheFile)
{
    delayAvatars(300);
    Recorded<QxQNetCache> one;
    Recorded<QxQNetCache> two;
    one.cache.load(QString::fromStdString(avatarUrl()), folder());
    two.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(one, 1);
    waitForDoneCalls(two, 1);
    EXPECT_TRUE(one.done[0].ready);
    EXPECT_TRUE(two.done[0].ready);
    EXPECT_EQ(one.done[0].path, two.done[0].path);
    EXPECT_EQ(1u, avatarRequests());
    EXPECT_EQ(QStringList{QFileInfo(one.done[0].path).fileName()}, QDir(folder()).entryList(QDir::Files));
}

TEST_F(QxQNetCacheTest, ALongUrlIsCachedUnderAHashName)
{
    std::string url = avatarUrl() + "?pad=";
    url.append(300 - url.size(), 'x');
    ASSERT_EQ(300u, url.size());
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(url), folder());
    waitForDoneCalls(recorded, 1);
    ASSERT_TRUE(recorded.done[0].ready) << recorded.done[0].message.toStdString();
    const QString name = QFileInfo(recorded.done[0].path).fileName();
    EXPECT_EQ(getPicNameFromUrl(QString::fromStdString(url)), name);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(name).hasMatch()) << name.toStdString();
    // A name at the limit keeps the stripping rule.
    EXPECT_EQ(QString(200, 'a'), getPicNameFromUrl(QString(200, 'a') + "/."));
}

TEST_F(QxQNetCacheTest, TheDefaultFolderIsTheSharedUrlCacheMadeForTheUserAlone)
{
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(avatarUrl()), QString());
    waitForDoneCalls(recorded, 1);
    ASSERT_TRUE(recorded.done[0].ready);
    EXPECT_EQ(PathMgr::getPublicUrlCacheFolderPath(), QFileInfo(recorded.done[0].path).path());
    EXPECT_EQ(OWNER_ONLY, QFileInfo(PathMgr::getPublicUrlCacheFolderPath()).permissions());
}

TEST_F(QxQNetCacheTest, ACacheDestroyedDuringItsLoadIsNeverCalled)
{
    delayAvatars(200);
    bool called = false;
    {
        QxQNetCache cache;
        cache.setDoneFunc([&] { called = true; });
        cache.load(QString::fromStdString(avatarUrl()), folder());
        // The fetch is under way.
        ASSERT_TRUE(processUntil([&] { return avatarRequests() == 1; }));
    }
    ASSERT_TRUE(processUntil([&] { return CacheDataPool::instance().size() == poolSizeBefore; }));
    processPending();
    EXPECT_FALSE(called);
    // It went on to its end and put the file in place for the next load.
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(pathOf(getPicNameFromUrl(QString::fromStdString(avatarUrl())).toStdString())))
            .isFile());
}

// The extended cache goes on to its extra work once the file is there.
class ExtendedCache : public Recorded<QxQNetCacheExt> {
public:
    explicit ExtendedCache(std::function<std::shared_ptr<IQxQNetCacheData>(const QxQNetCacheInfo&)> work)
    {
        cache.setExtraWorkFunc(work);
        cache.setDoneFunc([this] {
            done.push_back(cache.getCacheInfo());
            extra.push_back(cache.getExtraData());
            setUp.push_back(cache.isDataSetup());
        });
    }
    std::vector<std::shared_ptr<IQxQNetCacheData>> extra;
    std::vector<bool> setUp;
};

std::shared_ptr<IQxQNetCacheData> decode(const QxQNetCacheInfo& info)
{
    auto data = std::make_shared<QxQNetCacheExtraData<QImage>>();
    data->data = QImage(info.path);
    return data;
}

TEST_F(QxQNetCacheTest, TheExtraWorkRunsOnTheLoadedFileBeforeTheDoneCall)
{
    ExtendedCache decoded(decode);
    decoded.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(decoded, 1);
    EXPECT_TRUE(decoded.done[0].ready);
    ASSERT_TRUE(decoded.extra[0]);
    EXPECT_TRUE(decoded.setUp[0]);
    const QImage image = static_cast<QxQNetCacheExtraData<QImage>&>(*decoded.extra[0]).data;
    EXPECT_EQ(QSize(64, 64), image.size());

    // A work that throws ends the load with the file's info kept and no extra data.
    ExtendedCache throwing(
        [](const QxQNetCacheInfo&) -> std::shared_ptr<IQxQNetCacheData> { throw std::runtime_error("cannot decode"); });
    throwing.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(throwing, 1);
    EXPECT_EQ("loader exception", throwing.done[0].errorCode.toStdString());
    EXPECT_TRUE(throwing.done[0].ready);
    EXPECT_FALSE(throwing.extra[0]);
    EXPECT_FALSE(throwing.setUp[0]);

    // A file that did not arrive never reaches the work.
    bool worked = false;
    ExtendedCache unreached([&](const QxQNetCacheInfo& info) {
        worked = true;
        return decode(info);
    });
    unreached.cache.load(QString::fromStdString(avatarUrl("none.gif")), folder());
    waitForDoneCalls(unreached, 1);
    EXPECT_EQ("failed download url", unreached.done[0].errorCode.toStdString());
    EXPECT_FALSE(worked);
    EXPECT_FALSE(unreached.setUp[0]);
}

} // namespace
