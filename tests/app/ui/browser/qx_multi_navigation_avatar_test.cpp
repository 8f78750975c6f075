// The strip's avatar: the user's picture, fetched and decoded by the picture cache after a user-information
// refresh, painted round in place of the default photo; a user without a picture keeps the default photo.

#include "core/qx_core_server.h"
#include "ui/browser/qx_multi_navigation.h"
#include "app/ui/webtest.h"

#include <QCryptographicHash>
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

} // namespace
