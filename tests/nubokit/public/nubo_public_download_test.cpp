// The public downloader against nginx: the bytes as curl fetches them, redirects, failures that leave an
// existing destination alone, and progress and cancel on a body slowed by the download speed limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "exception/nubohttpexception.h"
#include "http/httpconfig.h"
#include "nubokit/public/nubo_public_module.h"
#include "support/faultserver.h"
#include "support/nginx.h"
#include "support/nubotasktest.h"
#include "support/shell.h"
#include "support/tempdir.h"

using nubokit::IPublicRequestDownloader;
using nubokit::PublicRequestDownloadInfo;
using nubotasktest::Latch;
using testsupport::Nginx;
using testsupport::TempDir;

namespace {

bool exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// Records progress and opens `receiving` once bytes arrived.
class Sink : public nubokit::IPublicRequestDownloadProgress {
public:
    void onProgress(double total, double done) override
    {
        ++reports;
        lastTotal = total;
        lastDone = done;
        if (done > 0) {
            receiving.open();
        }
    }
    std::atomic<int> reports{0};
    std::atomic<double> lastTotal{0};
    std::atomic<double> lastDone{0};
    Latch receiving;
};

class PublicDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = new Nginx({"files.kwel.localhost"});
        HttpConfig::setCaFile(nginx->caFile());
    }
    static void TearDownTestSuite()
    {
        HttpConfig::setCaFile("");
        delete nginx;
        nginx = nullptr;
    }

    static std::string url(const std::string& path) { return nginx->tlsUrl("files.kwel.localhost", path); }

    std::unique_ptr<IPublicRequestDownloader> downloader(nubokit::IPublicRequestDownloadProgress* progress)
    {
        return std::unique_ptr<IPublicRequestDownloader>(GetNuboPublicModule()->createDownloader(progress));
    }

    static Nginx* nginx;
    TempDir dir;
};

Nginx* PublicDownloadTest::nginx = nullptr;

std::string bytes(size_t size)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        content[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    }
    return content;
}

} // namespace

TEST_F(PublicDownloadTest, TheFileArrivesWithTheBytesCurlFetches)
{
    nginx->putFile("/files/picture.bin", bytes(3 * 1024 * 1024 + 17));
    const std::string target = dir.file("picture.bin");
    testsupport::writeFile(target, "an older picture");
    Sink sink;
    auto loader = downloader(&sink);
    loader->download(url("/files/picture.bin"), target);

    const PublicRequestDownloadInfo info = loader->getDownloadInfo();
    EXPECT_TRUE(info.success);
    EXPECT_FALSE(info.failed);
    EXPECT_FALSE(info.canceled);
    EXPECT_EQ("", info.message);
    EXPECT_FALSE(exists(target + ".dl"));

    const std::string reference = dir.file("by-curl.bin");
    const testsupport::ShellResult curl = testsupport::runShell(
        "curl -sS --cacert " + testsupport::shellQuote(nginx->caFile()) +
        " --resolve files.kwel.localhost:" + std::to_string(nginx->tlsPort()) + ":127.0.0.1 -o " +
        testsupport::shellQuote(reference) + " " + testsupport::shellQuote(url("/files/picture.bin")));
    ASSERT_EQ(0, curl.exitCode);
    EXPECT_TRUE(testsupport::readFile(reference) == testsupport::readFile(target));
    EXPECT_GT(sink.reports.load(), 0);
    EXPECT_EQ(sink.lastTotal.load(), sink.lastDone.load());
    EXPECT_EQ(3.0 * 1024 * 1024 + 17, sink.lastDone.load());
}

TEST_F(PublicDownloadTest, ARedirectIsFollowed)
{
    nginx->putFile("/files/small.txt", "small file\n");
    const std::string target = dir.file("small.txt");
    auto loader = downloader(nullptr);
    loader->download(url("/redirect"), target);
    EXPECT_TRUE(loader->getDownloadInfo().success);
    EXPECT_EQ("small file\n", testsupport::readFile(target));
}

TEST_F(PublicDownloadTest, AFailedDownloadLeavesTheDestinationAsItWas)
{
    const std::string target = dir.file("kept.png");
    testsupport::writeFile(target, "the picture we had");
    auto loader = downloader(nullptr);

    loader->download(url("/files/missing.png"), target);
    PublicRequestDownloadInfo info = loader->getDownloadInfo();
    EXPECT_FALSE(info.success);
    EXPECT_TRUE(info.failed);
    EXPECT_FALSE(info.canceled);
    EXPECT_EQ("failed to download from: " + url("/files/missing.png") + "\n", info.message);
    EXPECT_EQ("the picture we had", testsupport::readFile(target));
    // Downloads start from nothing: no partial file, no empty side folder stays.
    EXPECT_FALSE(exists(target + ".dl"));

    // A side folder that cannot be made (a file has its name): the transfer goes beside the destination,
    // never into it.
    const std::string blocked = dir.file("blocked.png");
    testsupport::writeFile(blocked, "the other picture");
    testsupport::writeFile(blocked + ".dl", "in the way");
    auto second = downloader(nullptr);
    second->download(url("/files/missing.png"), blocked);
    EXPECT_TRUE(second->getDownloadInfo().failed);
    EXPECT_EQ("the other picture", testsupport::readFile(blocked));
    EXPECT_FALSE(exists(blocked + ".f.tmp"));
    nginx->putFile("/files/new.png", "new picture");
    auto third = downloader(nullptr);
    third->download(url("/files/new.png"), blocked);
    EXPECT_TRUE(third->getDownloadInfo().success);
    EXPECT_EQ("new picture", testsupport::readFile(blocked));
}

TEST_F(PublicDownloadTest, AMoveThatFailsIsAFailureAndTheOldTargetStays)
{
    nginx->putFile("/files/doc.bin", "downloaded bytes");
    // A folder with content at the destination: the file cannot replace it.
    const std::string target = dir.file("doc.bin");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    testsupport::writeFile(target + "/inside", "kept");
    auto loader = downloader(nullptr);
    loader->download(url("/files/doc.bin"), target);
    const PublicRequestDownloadInfo info = loader->getDownloadInfo();
    EXPECT_FALSE(info.success);
    EXPECT_TRUE(info.failed);
    EXPECT_EQ("failed to download from: " + url("/files/doc.bin") + "\n", info.message);
    EXPECT_EQ("kept", testsupport::readFile(target + "/inside"));
}

TEST_F(PublicDownloadTest, OnlyHttpAndHttpsUrlsAreFetched)
{
    const std::string target = dir.file("secret.txt");
    testsupport::writeFile(target, "unchanged");
    for (const std::string& bad : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x"),
                                   std::string("gopher://127.0.0.1/"), std::string("/etc/passwd"), std::string("")}) {
        SCOPED_TRACE(bad);
        auto loader = downloader(nullptr);
        loader->download(bad, target);
        const PublicRequestDownloadInfo info = loader->getDownloadInfo();
        EXPECT_FALSE(info.success);
        EXPECT_TRUE(info.failed);
        EXPECT_EQ("failed to download from: " + bad + "\n", info.message);
        EXPECT_EQ("unchanged", testsupport::readFile(target));
        EXPECT_FALSE(exists(target + ".dl"));
    }
    // A redirect to another scheme is not followed either.
    auto loader = downloader(nullptr);
    loader->download(url("/redirect-ftp"), target);
    EXPECT_TRUE(loader->getDownloadInfo().failed);
    EXPECT_EQ("unchanged", testsupport::readFile(target));

    // Letter case does not matter.
    nginx->putFile("/files/upper.txt", "upper");
    auto upper = downloader(nullptr);
    const std::string plain = "HTTP://127.0.0.1:" + std::to_string(nginx->httpPort()) + "/files/upper.txt";
    upper->download(plain, dir.file("upper.txt"));
    EXPECT_TRUE(upper->getDownloadInfo().success);
}

TEST_F(PublicDownloadTest, ADownloaderUsedAgainReportsOnlyItsLastDownload)
{
    nginx->putFile("/files/again.txt", "again");
    auto loader = downloader(nullptr);
    const std::string missing = url("/files/missing.txt");
    const struct {
        std::string url;
        bool success;
        std::string message;
    } rounds[] = {
        {missing, false, "failed to download from: " + missing + "\n"},
        {url("/files/again.txt"), true, ""},
        {missing, false, "failed to download from: " + missing + "\n"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.url);
        loader->download(round.url, dir.file("again.txt"));
        const PublicRequestDownloadInfo info = loader->getDownloadInfo();
        EXPECT_EQ(round.success, info.success);
        EXPECT_EQ(!round.success, info.failed);
        EXPECT_FALSE(info.canceled);
        EXPECT_EQ(round.message, info.message);
    }
}

TEST_F(PublicDownloadTest, ACancelDuringASlowBodyEndsTheDownload)
{
    nginx->putFile("/files/slow.bin", bytes(8 * 1024 * 1024));
    const std::string target = dir.file("slow.bin");
    testsupport::writeFile(target, "previous");
    Sink sink;
    auto loader = downloader(&sink);
    // A cancel before the download has no effect on it.
    loader->cancel();
    HttpConfig::setDownloadLimitSpeedKb(256);
    std::thread canceller([&] {
        if (sink.receiving.wait()) {
            loader->cancel();
        }
    });
    loader->download(url("/files/slow.bin"), target);
    canceller.join();
    HttpConfig::setDownloadLimitSpeedKb(0);

    const PublicRequestDownloadInfo info = loader->getDownloadInfo();
    EXPECT_TRUE(info.canceled);
    EXPECT_FALSE(info.failed);
    EXPECT_FALSE(info.success);
    EXPECT_GT(sink.reports.load(), 0);
    EXPECT_EQ(8.0 * 1024 * 1024, sink.lastTotal.load());
    EXPECT_LT(sink.lastDone.load(), sink.lastTotal.load());
    EXPECT_EQ("previous", testsupport::readFile(target));
    EXPECT_FALSE(exists(target + ".dl"));
}

TEST_F(PublicDownloadTest, AnUnreachableHostThrowsAndReportsNoMessage)
{
    testsupport::RefusedPort refused;
    auto loader = downloader(nullptr);
    const PublicRequestDownloadInfo fresh = loader->getDownloadInfo();
    EXPECT_FALSE(fresh.success || fresh.failed || fresh.canceled);
    EXPECT_EQ("", fresh.message);
    try {
        loader->download(refused.url("/x.png"), dir.file("x.png"));
        FAIL() << "no exception";
    } catch (const NuboHttpException& e) {
        EXPECT_EQ(NuboHttpException::CONNECT_FAILURE, e.getErrType());
    }
    EXPECT_TRUE(loader->getDownloadInfo().failed);
    EXPECT_EQ("", loader->getDownloadInfo().message);
    // Without a sink there is nothing to cancel with; the call does nothing.
    loader->cancel();
}
