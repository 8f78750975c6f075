// Qt's own Chinese catalogue in the resource root: Debian's qt_zh_CN.qm only names other catalogues, which must
// be embedded beside it for it to load.

#include <QTranslator>

#include <gtest/gtest.h>

TEST(QtTranslations, ChineseCatalogueLoadsFromTheResourcesAndTranslates)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/global/qt_zh_CN.qm")));
    EXPECT_EQ(QString::fromUtf8("取消"), translator.translate("QPlatformTheme", "Cancel"));
}
