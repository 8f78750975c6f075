// The picture cache against the emulator's avatar pictures and an nginx of its own: what is fetched and what is
// used again, data URLs stored as PNG, which load a done call belongs to when loads replace each other, the
// picture pool and each fetch's limits, pictures too large to decode, and the folder's bound.
#include "core/cache/base64_util.h"
#include "core/cache/cache_data_loader.h"
#include "core/cache/picture_reader.h"
#include "core/cache/picture_use_record.h"
#include "core/cache/qx_qnet_cache.h"
#include "core/cache/url_downloader.h"
#include "core/nubokit/qx_public_api.h"
#include "core/path_mgr.h"
#include "support/nginx.h"
#include "support/pictures.h"
#include "support/shell.h"

#include "../app_data_fixture.h"
#include "../services_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <map>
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
        testsupport::FaultRule rule = testsupport::faultRule("kwel", "/avatar/", action);
        rule.prefix = true;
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

    // Loads `url` into `into` with a cache of its own, gone again (with its hold) on return; the file's path, or
    // "" when the load failed.
    QString loadOnce(const std::string& url, const QString& into)
    {
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(QString::fromStdString(url), into);
        waitForDoneCalls(recorded, 1);
        return recorded.done.empty() || !recorded.done[0].ready ? QString() : recorded.done[0].path;
    }

    QString folder() const { return QString::fromStdString(cacheHome.path()); }
    std::string pathOf(const std::string& name) const { return cacheHome.file(name); }

    testsupport::TempDir cacheHome;
    size_t poolSizeBefore = 0;
};

TEST_F(QxQNetCacheTest, APictureIsFetchedOnceAndUsedAgainForItsOwnUrlOnly)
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

    // The server is gone for these pictures now: only the cached file can answer, and only for its own URL.
    faultAvatars("close");
    Recorded<QxQNetCache> again;
    again.cache.load(QString::fromStdString(avatarUrl()), folder());
    waitForDoneCalls(again, 1);
    EXPECT_TRUE(again.done[0].ready);
    EXPECT_EQ(pathOf(name), again.done[0].path.toStdString());
    for (const std::string& variant : {avatarUrl() + "?", avatarUrl("10-00-01.png")}) {
        SCOPED_TRACE(variant);
        Recorded<QxQNetCache> other;
        other.cache.load(QString::fromStdString(variant), folder());
        waitForDoneCalls(other, 1);
        EXPECT_FALSE(other.done[0].ready);
    }
}

// A picture's file is named by the MD5 of its whole URL (md5sum is the oracle): URLs of other hosts that keep
// the same letters and digits never share a file, and even the empty URL names a file, not the folder.
TEST_F(QxQNetCacheTest, PicturesAreNamedByTheMd5OfTheirWholeUrl)
{
    const std::string longUrl = avatarUrl() + "?pad=" + std::string(300, 'x');
    for (const std::string& url :
         {std::string("https://drive.kwel.com/favicon.ico"), std::string("http://sdrivekwel.com/faviconico"), longUrl,
          std::string("https://kwel.com/\u56fe.png"), std::string()}) {
        SCOPED_TRACE(url);
        const testsupport::ShellResult md5sum =
            testsupport::runShell("printf %s " + testsupport::shellQuote(url) + " | md5sum");
        ASSERT_EQ(0, md5sum.exitCode);
        EXPECT_EQ(md5sum.output.substr(0, 32), getPicNameFromUrl(QString::fromStdString(url)).toStdString());
    }
    EXPECT_NE(getPicNameFromUrl("https://drive.kwel.com/favicon.ico"),
              getPicNameFromUrl("http://sdrivekwel.com/faviconico"));

    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(longUrl), folder());
    waitForDoneCalls(recorded, 1);
    ASSERT_TRUE(recorded.done[0].ready) << recorded.done[0].message.toStdString();
    EXPECT_EQ(getPicNameFromUrl(QString::fromStdString(longUrl)), QFileInfo(recorded.done[0].path).fileName());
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

// A replaced load's fetch is cancelled: it ends long before its slow reply would have come, and leaves no file.
TEST_F(QxQNetCacheTest, ALoadThatReplacesARunningOneIsTheOnlyOneToEndAndCancelsIt)
{
    testsupport::FaultRule slow = testsupport::faultRule("kwel", "/avatar/100001.png", "delay");
    slow.delayMs = 15000;
    emulator->addFault(slow);
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(avatarUrl()), folder());
    ASSERT_TRUE(processUntil([&] { return avatarRequests() == 1; }));
    recorded.cache.load(QString::fromStdString(avatarUrl("100002.png")), folder());
    waitForDoneCalls(recorded, 1);
    EXPECT_EQ(getPicNameFromUrl(QString::fromStdString(avatarUrl("100002.png"))),
              QFileInfo(recorded.done[0].path).fileName());
    EXPECT_TRUE(QxCoreInner::waitForPicturePool(10000));
    processPending();
    EXPECT_EQ(1u, recorded.done.size());
    EXPECT_FALSE(QFileInfo::exists(
        QString::fromStdString(pathOf(getPicNameFromUrl(QString::fromStdString(avatarUrl())).toStdString()))));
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

TEST_F(QxQNetCacheTest, TheDefaultFolderIsTheSharedUrlCacheMadeForTheUserAlone)
{
    Recorded<QxQNetCache> recorded;
    recorded.cache.load(QString::fromStdString(avatarUrl()), QString());
    waitForDoneCalls(recorded, 1);
    ASSERT_TRUE(recorded.done[0].ready);
    EXPECT_EQ(PathMgr::getPublicUrlCacheFolderPath(), QFileInfo(recorded.done[0].path).path());
    EXPECT_EQ(OWNER_ONLY, QFileInfo(PathMgr::getPublicUrlCacheFolderPath()).permissions());
}

TEST_F(QxQNetCacheTest, ACacheDestroyedDuringItsLoadIsNeverCalledAndItsFetchEnds)
{
    delayAvatars(15000);
    bool called = false;
    {
        QxQNetCache cache;
        cache.setDoneFunc([&] { called = true; });
        cache.load(QString::fromStdString(avatarUrl()), folder());
        // The fetch is under way.
        ASSERT_TRUE(processUntil([&] { return avatarRequests() == 1; }));
    }
    EXPECT_TRUE(QxCoreInner::waitForPicturePool(10000));
    ASSERT_TRUE(processUntil([&] { return CacheDataPool::instance().size() == poolSizeBefore; }));
    processPending();
    EXPECT_FALSE(called);
    EXPECT_FALSE(
        QFileInfo(QString::fromStdString(pathOf(getPicNameFromUrl(QString::fromStdString(avatarUrl())).toStdString())))
            .exists());
}

// Picture loads run on a pool of their own, so that slow picture servers never hold the global pool, and each
// fetch stops at PICTURE_BODY_LIMIT bytes.
TEST_F(QxQNetCacheTest, FetchesRunOnThePicturePoolWithinTheirLimits)
{
    EXPECT_LE(QxCoreInner::picturePool()->maxThreadCount(), 2);
    delayAvatars(15000);
    {
        std::vector<std::unique_ptr<QxQNetCache>> slow;
        for (int i = 0; i < 10; ++i) {
            slow.emplace_back(new QxQNetCache);
            slow.back()->load(QString::fromStdString(avatarUrl("slow" + std::to_string(i) + ".png")), folder());
        }
        ASSERT_TRUE(processUntil([&] { return avatarRequests() >= 2; }));
        // The global pool, which sign-in needs, runs its work at once.
        std::atomic<bool> ran{false};
        QThreadPool::globalInstance()->start([&ran] { ran = true; });
        EXPECT_TRUE(processUntil([&] { return ran.load(); }));
        // The pool thread that ran it may still be finishing; the slow fetches, held for longer than this
        // wait, would keep the global pool busy if they ran there.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    }
    // Gone with their caches, the slow fetches end.
    EXPECT_TRUE(QxCoreInner::waitForPicturePool(10000));
    emulator->clearFaults();

    testsupport::Nginx nginx;
    nginx.putFile("/files/exact.bin", std::string(static_cast<size_t>(PICTURE_BODY_LIMIT), 'p'));
    nginx.putFile("/files/over.bin", std::string(static_cast<size_t>(PICTURE_BODY_LIMIT) + 1, 'p'));
    for (const char* file : {"/files/exact.bin", "/files/over.bin"}) {
        SCOPED_TRACE(file);
        const bool over = std::string(file) == "/files/over.bin";
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(QString::fromStdString(nginx.httpUrl(file)), folder());
        waitForDoneCalls(recorded, 1);
        EXPECT_EQ(!over, recorded.done[0].ready);
        EXPECT_EQ(!over,
                  QFileInfo::exists(QString::fromStdString(
                      pathOf(getPicNameFromUrl(QString::fromStdString(nginx.httpUrl(file))).toStdString()))));
    }
}

// Pictures are decoded once, scaled to the size asked for; one with a side over MAX_PICTURE_SIDE is refused from
// its header, before anything is decoded, also when it comes as a data URL.
TEST_F(QxQNetCacheTest, PicturesOverTheSideLimitAreRefusedUnread)
{
    struct Case {
        const char* what;
        int width;
        int height;
        bool read;
    };
    const Case cases[] = {
        {"a decompression bomb", 20000, 20000, false},
        {"one pixel too wide", MAX_PICTURE_SIDE + 1, 16, false},
        {"one pixel too tall", 16, MAX_PICTURE_SIDE + 1, false},
        {"as large as allowed", MAX_PICTURE_SIDE, MAX_PICTURE_SIDE, true},
        {"small", 8, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = testsupport::blackPng(c.width, c.height);
        const std::string path = cacheHome.writeFile("picture.png", png);
        const QImage shown = readPicture(QString::fromStdString(path), QSize(16, 16));
        EXPECT_EQ(c.read, !shown.isNull());
        if (c.read) {
            EXPECT_EQ(
                QSize(c.width, c.height).scaled(QSize(16, 16), Qt::KeepAspectRatio).boundedTo(QSize(c.width, c.height)),
                shown.size());
        }
        const QString stored = Base64Util::download(dataUrl("data:image/png;base64,", QByteArray::fromStdString(png)),
                                                    folder() + "/inline");
        EXPECT_EQ(c.read, !stored.isEmpty());
    }
    EXPECT_TRUE(readPicture(QString::fromStdString(cacheHome.writeFile("text", "no picture")), QSize(16, 16)).isNull());
    // More bytes inline than a fetched picture may have.
    EXPECT_TRUE(
        Base64Util::download(
            dataUrl("data:image/png;base64,", QByteArray(static_cast<int>(PICTURE_BODY_LIMIT) + 3, 'x')), folder())
            .isEmpty());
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

QStringList sortedNamesOf(const std::vector<std::string>& urls)
{
    QStringList names;
    for (const std::string& url : urls)
        names << getPicNameFromUrl(QString::fromStdString(url));
    names.sort();
    return names;
}

// Beyond its bound, in bytes or in files, a folder keeps its most recently used pictures: the oldest go first, and
// one used again stays and is never fetched again (nginx's log is the record).
TEST_F(QxQNetCacheTest, BeyondItsBoundAFolderKeepsItsMostRecentlyUsedPictures)
{
    const int pictureBytes = 1000;
    struct Case {
        const char* what;
        qint64 bytes;
        int files;
    };
    const Case cases[] = {
        {"a bound of bytes", 3 * pictureBytes + pictureBytes / 2, PICTURE_CACHE_FILES},
        {"a bound of files", PICTURE_CACHE_BYTES, 3},
    };
    testsupport::Nginx nginx;
    const auto filePath = [](char name) { return std::string("/files/") + name + ".ico"; };
    for (const char name : std::string("abcde"))
        nginx.putFile(filePath(name), std::string(pictureBytes, name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home;
        const QString into = QString::fromStdString(home.path());
        PictureUseRecord::of(into).setBound(c.bytes, c.files);
        for (const char name : std::string("abcade"))
            ASSERT_FALSE(loadOnce(nginx.httpUrl(filePath(name)), into).isEmpty());
        EXPECT_EQ(
            sortedNamesOf({nginx.httpUrl(filePath('a')), nginx.httpUrl(filePath('d')), nginx.httpUrl(filePath('e'))}),
            QDir(into).entryList(QDir::Files, QDir::Name));
    }
    nginx.stop();
    std::map<std::string, int> fetches;
    for (const testsupport::Nginx::LogEntry& entry : nginx.accessLog())
        ++fetches[entry.uri];
    for (const char name : std::string("abcde"))
        EXPECT_EQ(2, fetches[filePath(name)]) << name;
}

// The page that names a new picture of 1 MiB without end: the folder stops at the default bound.
TEST_F(QxQNetCacheTest, PicturesWithoutEndStayWithinTheDefaultBound)
{
    const qint64 pictureBytes = 1 << 20;
    const int bound = static_cast<int>(PICTURE_CACHE_BYTES / pictureBytes);
    testsupport::Nginx nginx;
    nginx.putFile("/files/icon.ico", std::string(static_cast<size_t>(pictureBytes), 'i'));
    std::string last;
    for (int i = 0; i < bound + 8; ++i) {
        last = nginx.httpUrl("/files/icon.ico?" + std::to_string(i));
        ASSERT_FALSE(loadOnce(last, folder()).isEmpty());
    }
    const QFileInfoList files = QDir(folder()).entryInfoList(QDir::Files);
    qint64 bytes = 0;
    for (const QFileInfo& file : files)
        bytes += file.size();
    EXPECT_EQ(bound, files.size());
    EXPECT_LE(bytes, PICTURE_CACHE_BYTES);
    EXPECT_TRUE(QFileInfo::exists(folder() + "/" + getPicNameFromUrl(QString::fromStdString(last))));
}

// The record is built from the folder at its first use: pictures of earlier runs count and the oldest made goes
// first; nothing that the cache did not name is counted or removed, whatever its name resembles.
TEST_F(QxQNetCacheTest, PicturesOfEarlierRunsCountAndNothingElseInTheFolderIsRemoved)
{
    const auto backdate = [](const std::string& path, int days) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    };
    const std::string older = getPicNameFromUrl("https://kwel.localhost/earlier-1.png").toStdString();
    const std::string newer = getPicNameFromUrl("https://kwel.localhost/earlier-2.png").toStdString() + ".png";
    backdate(cacheHome.writeFile(older, std::string(100, 'o')), 2);
    backdate(cacheHome.writeFile(newer, std::string(100, 'n')), 1);

    testsupport::TempDir outside;
    const std::string target = outside.writeFile("target", "kept");
    const std::string like = getPicNameFromUrl("https://kwel.localhost/foreign").toStdString();
    QStringList foreign{"notes.txt", QString::fromStdString(like).toUpper(), QString::fromStdString(like + ".jpg"),
                        QString::fromStdString(like + ".png.tmp"), QString::fromStdString(like.substr(1))};
    for (const QString& name : foreign)
        backdate(cacheHome.writeFile(name.toStdString(), "foreign"), 3);
    const QString link = getPicNameFromUrl("https://kwel.localhost/link");
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), folder() + "/" + link));
    const QString subfolder = getPicNameFromUrl("https://kwel.localhost/folder");
    ASSERT_TRUE(QDir(folder()).mkdir(subfolder));
    foreign << link << subfolder;

    PictureUseRecord::of(folder()).setBound(PICTURE_CACHE_BYTES, 2);
    const std::string first = avatarUrl("100001.png");
    const std::string second = avatarUrl("100002.png");
    ASSERT_FALSE(loadOnce(first, folder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pathOf(older))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pathOf(newer))));
    ASSERT_FALSE(loadOnce(second, folder()).isEmpty());

    QStringList expected = foreign + sortedNamesOf({first, second});
    expected.sort();
    EXPECT_EQ(
        expected,
        QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name));
    EXPECT_EQ("kept", testsupport::readFile(target));
}

// A picture that a window shows (it keeps a copy of the load's info) or that a load is still reading stays beyond
// the bound; let go, it goes at the next use.
TEST_F(QxQNetCacheTest, APictureShownOrBeingReadIsNotRemoved)
{
    PictureUseRecord::of(folder()).setBound(PICTURE_CACHE_BYTES, 1);
    const std::string shownUrl = avatarUrl("shown.png");
    const std::string readUrl = avatarUrl("read.png");
    auto shown = std::make_unique<QxQNetCacheInfo>();
    {
        Recorded<QxQNetCache> recorded;
        recorded.cache.load(QString::fromStdString(shownUrl), folder());
        waitForDoneCalls(recorded, 1);
        ASSERT_TRUE(recorded.done[0].ready);
        *shown = recorded.done[0];
    }

    // The extra work reads its file only once later loads have taken the folder past its bound.
    std::atomic<bool> reading{false};
    std::promise<void> goOn;
    std::shared_future<void> goneOn = goOn.get_future().share();
    auto read = std::make_unique<ExtendedCache>([&reading, goneOn](const QxQNetCacheInfo& info) {
        reading = true;
        goneOn.wait();
        return decode(info);
    });
    read->cache.load(QString::fromStdString(readUrl), folder());
    ASSERT_TRUE(processUntil([&] { return reading.load(); }));
    const std::vector<std::string> later{avatarUrl("1.png"), avatarUrl("2.png"), avatarUrl("3.png")};
    for (const std::string& url : later)
        ASSERT_FALSE(loadOnce(url, folder()).isEmpty());
    EXPECT_EQ(sortedNamesOf({shownUrl, readUrl, later.back()}), QDir(folder()).entryList(QDir::Files, QDir::Name));

    goOn.set_value();
    waitForDoneCalls(*read, 1);
    ASSERT_TRUE(read->extra[0]);
    EXPECT_EQ(QSize(64, 64), static_cast<QxQNetCacheExtraData<QImage>&>(*read->extra[0]).data.size());

    shown.reset();
    read.reset();
    // The loaders' last references go on the pool.
    ASSERT_TRUE(QxCoreInner::waitForPicturePool(-1));
    const std::string next = avatarUrl("4.png");
    ASSERT_FALSE(loadOnce(next, folder()).isEmpty());
    EXPECT_EQ(sortedNamesOf({next}), QDir(folder()).entryList(QDir::Files, QDir::Name));
}

} // namespace
