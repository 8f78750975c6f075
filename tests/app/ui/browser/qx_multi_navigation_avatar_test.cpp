// The strip's avatar: the user's picture, fetched and decoded by the picture cache after a user-information
// refresh, painted round in place of the default photo; a user without a picture keeps the default photo; the
// picture shown stays in the cache.

#include "core/cache/cache_data_loader.h"
#include "core/cache/picture_use_record.h"
#include "core/cache/url_downloader.h"
#include "core/path_mgr.h"
#include "core/qx_core_server.h"
#include "ui/browser/qx_multi_navigation.h"
#include "app/ui/webtest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>

using namespace uitest;

namespace {

// The middle of the round picture as it shows on screen.
QColor avatarMiddle(const QxMultiNavigation& strip)
{
    const QImage shown = strip.getHeadImage()->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// The emulator paints "/avatar/<name>" in one colour: the first three bytes of the MD5 of the name.
QColor emulatorAvatarColour(const QByteArray& name)
{
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Md5);
    return QColor(static_cast<unsigned char>(digest[0]), static_cast<unsigned char>(digest[1]),
                  static_cast<unsigned char>(digest[2]));
}

class RefreshListener : public IQxCoreUserInfoListener {
public:
    RefreshListener() { QxCore::getCoreServerInstance()->getUserMgr()->listenUserInfos(this); }
    ~RefreshListener() { QxCore::getCoreServerInstance()->getUserMgr()->unlistenUserInfos(this); }
    void onRefreshUserInfo(const QxUserRefreshInfo&) override { ++notices; }
    int notices = 0;
};

class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        signOut();
        emulator().reset();
    }
    void TearDown() override { signOut(); }
};

TEST_F(AvatarTest, TheUsersPictureReplacesTheDefaultPhotoAfterARefresh)
{
    ASSERT_FALSE(signInAda().empty());
    QxMultiNavigation strip(nullptr);
    strip.resize(600, 44);
    strip.show();
    const QColor defaultPhoto = avatarMiddle(strip);
    const QColor expected = emulatorAvatarColour("100001.png");
    ASSERT_NE(expected, defaultPhoto);

    QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] { return avatarMiddle(strip) == expected; })) << avatarMiddle(strip).name().toStdString();
}

TEST_F(AvatarTest, AUserWithoutAPictureKeepsTheDefaultPhoto)
{
    ASSERT_FALSE(signIn("100004").empty());
    QxMultiNavigation strip(nullptr);
    strip.resize(600, 44);
    strip.show();
    const QColor defaultPhoto = avatarMiddle(strip);
    // Registered after the strip, so it hears each notice after the strip did.
    RefreshListener listener;
    QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] { return listener.notices > 0; }));
    EXPECT_TRUE(emulator().requests("kwel").empty());
    EXPECT_EQ(defaultPhoto, avatarMiddle(strip));
}

// The avatar shown stays in the picture cache beyond its bound, also while the strip loads it again after a
// refresh (its cache has then let go of the file, and the load is still waiting for the picture pool): it is never
// fetched twice.
TEST_F(AvatarTest, TheAvatarShownStaysInTheCacheAndIsNotFetchedAgain)
{
    ASSERT_FALSE(signInAda().empty());
    QxMultiNavigation strip(nullptr);
    strip.resize(600, 44);
    strip.show();
    QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] { return avatarMiddle(strip) == emulatorAvatarColour("100001.png"); }));
    ASSERT_TRUE(QxCoreInner::waitForPicturePool(30000));
    const size_t fetches = countRequests("kwel", "GET", "/avatar/100001.png");
    const QString folder = PathMgr::getPublicUrlCacheFolderPath();
    const QString avatarFile =
        folder + "/" + getPicNameFromUrl(QString::fromStdString(emulator().url("kwel") + "/avatar/100001.png"));
    struct Bound {
        PictureUseRecord& record;
        ~Bound() { record.setBound(PICTURE_CACHE_BYTES, PICTURE_CACHE_FILES); }
    } bound{PictureUseRecord::of(folder)};
    bound.record.setBound(PICTURE_CACHE_BYTES, 1);

    // Both threads of the picture pool wait for pictures that the emulator holds back.
    testsupport::FaultRule hold = testsupport::faultRule("kwel", "/avatar/held", "hold");
    hold.prefix = true;
    const int held = emulator().addFault(hold);
    std::vector<std::unique_ptr<QxCore::QxQNetCache>> others;
    int othersDone = 0;
    for (const char* name : {"held-1.png", "held-2.png"}) {
        others.emplace_back(new QxCore::QxQNetCache);
        others.back()->setDoneFunc([&] { ++othersDone; });
        others.back()->load(QString::fromStdString(emulator().url("kwel") + "/avatar/" + name), QString());
    }
    const auto heldRequests = [] {
        return countRequests("kwel", "GET", "/avatar/held-1.png") + countRequests("kwel", "GET", "/avatar/held-2.png");
    };
    ASSERT_TRUE(waitUntil([&] { return heldRequests() == 2; }));
    RefreshListener listener;
    QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] { return listener.notices > 0; }));
    emulator().releaseFault(held);
    ASSERT_TRUE(waitUntil([&] { return othersDone == 2; }));
    ASSERT_TRUE(QxCoreInner::waitForPicturePool(30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(avatarFile));
    EXPECT_EQ(fetches, countRequests("kwel", "GET", "/avatar/100001.png"));
    EXPECT_EQ(emulatorAvatarColour("100001.png"), avatarMiddle(strip));
}

} // namespace
