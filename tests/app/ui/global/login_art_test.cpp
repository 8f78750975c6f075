// The login window's left panel goes on below its art in plain blue (#1F69EB), so the art must end in that blue
// on every side: a shape that ran over an edge would end there in a straight cut.

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

TEST(LoginArt, EveryEdgeOfThePanelArtIsThePanelsBlue)
{
    const QImage art(QStringLiteral(":/global/login_logo_background.png"));
    ASSERT_EQ(QSize(391, 445), art.size());
    const QRgb blue = QColor(0x1F, 0x69, 0xEB).rgb();
    int off = 0;
    for (int x = 0; x < art.width(); ++x)
        off += (art.pixel(x, 0) != blue) + (art.pixel(x, art.height() - 1) != blue);
    for (int y = 0; y < art.height(); ++y)
        off += (art.pixel(0, y) != blue) + (art.pixel(art.width() - 1, y) != blue);
    EXPECT_EQ(0, off) << "edge pixels that are not the panel's blue";
}
