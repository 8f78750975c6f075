// The names that page downloads get in the user's folder, as desktop browsers give them: hidden and misleading
// names made plain, taken names numbered, never a file or a link of the user's replaced or followed.

#include "core/download/download_target.h"

#include "support/tempdir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DownloadTarget, NamesOfPageFiles)
{
    struct Case {
        const char* name;
        QString fileName;
        QString expected; // "" when refused
    };
    // The longest name: 255 bytes less the 46 of "<name>.<40 hex>.sha1" that the download may put beside it.
    const QString longest = QString(205, 'n') + ".txt";
    const QString wide(1, QChar(0x6587));                   // three bytes
    const QString emoji = QString::fromUcs4(U"\U0001F600"); // four
    const Case cases[] = {
        {"a plain name", "report.docx", "report.docx"},
        {"the leaf of a path", "../../x", "x"},
        {"the leaf of a Windows path", "dir\\y.txt", "y.txt"},
        {"a dot name", ".bashrc", "bashrc"},
        {"leading dots and spaces", " . ..profile", "profile"},
        {"surrounding spaces", "  spaced name.txt  ", "spaced name.txt"},
        {"inner dots and spaces stay", "a . b..txt", "a . b..txt"},
        {"a right-to-left override", QString::fromUtf8("invoice\u202Etxt.exe"), "invoice_txt.exe"},
        {"a byte order mark in front", QChar(0xFEFF) + QStringLiteral(".hidden"), "_.hidden"},
        {"a zero-width joiner", QString::fromUtf8("a\u200Db.txt"), "a_b.txt"},
        {"a format character beyond the BMP", QString::fromUcs4(U"tag\U000E0001.txt"), "tag_.txt"},
        {"letters of other scripts", QString::fromUtf8("报告 ü.pdf"), QString::fromUtf8("报告 ü.pdf")},
        {"a bell", QString::fromUtf8("a\u0007b.txt"), "a_b.txt"},
        {"a line break", "a\nb", "a_b"},
        {"a control character in front of a dot name", "\t.bashrc", "_.bashrc"},
        {"a control character of the C1 range", QString::fromUtf8("a\u0085b"), "a_b"},
        {"209 bytes", longest, longest},
        {"210 bytes", QString(206, 'n') + ".txt", longest},
        {"253 bytes", QString(249, 'n') + ".txt", longest},
        {"254 bytes", QString(250, 'n') + ".txt", longest},
        {"255 bytes", QString(251, 'n') + ".txt", longest},
        {"far longer", QString(100000, 'n') + ".txt", longest},
        {"86 CJK characters and .txt", QString(86, QChar(0x6587)) + ".txt", QString(68, QChar(0x6587)) + ".txt"},
        {"a three-byte character at the cut", "ab" + wide.repeated(70) + ".txt", "ab" + wide.repeated(67) + ".txt"},
        {"a four-byte character at the cut", emoji.repeated(60) + ".txt", emoji.repeated(51) + ".txt"},
        {"an extension of 16 bytes stays", QString(250, 'r') + "." + QString(15, 'e'),
         QString(193, 'r') + "." + QString(15, 'e')},
        {"a longer extension is cut with the name", QString(200, 'r') + "." + QString(20, 'e'),
         QString(200, 'r') + "." + QString(8, 'e')},
        {"a long extension of a short name stays", "notes.an-extension-of-many-bytes",
         "notes.an-extension-of-many-bytes"},
        {"spaces where the cut falls go", QString(204, 'a') + "   b.txt", QString(204, 'a') + ".txt"},
        {"spaces where the cut falls go, no extension", QString(207, 'a') + "  bbbb", QString(207, 'a')},
        {"nothing", "", ""},
        {"a folder", "dir/", ""},
        {"dots only", "...", ""},
        {"dot dot", "..", ""},
        {"spaces only", "   ", ""},
    };
    const QString folder = QStringLiteral("/tmp/chosen/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = DownloadTarget::name(c.fileName);
        EXPECT_EQ(c.expected.toStdString(), name.toStdString());
        EXPECT_LE(name.toUtf8().size() + 46, 255);
        EXPECT_EQ(c.expected.isEmpty() ? std::string() : (folder + c.expected).toStdString(),
                  DownloadTarget::path(folder, c.fileName).toStdString());
    }
}

TEST(DownloadTarget, NumberedNamesStayWithinTheSameBytes)
{
    struct Case {
        const char* name;
        QString base;
        int n;
        QString expected;
    };
    const QString wide(1, QChar(0x6587));
    const Case cases[] = {
        {"before the last dot", "archive.tar.gz", 1, "archive.tar (1).gz"},
        {"no dot", "README", 2, "README (2)"},
        {"a long extension that fits stays", "a.longer-than-sixteen-bytes", 1, "a (1).longer-than-sixteen-bytes"},
        {"a long stem is shortened", QString(205, 'a') + ".txt", 12, QString(200, 'a') + " (12).txt"},
        {"a 250-byte name's second copy", DownloadTarget::name(QString(246, 'x') + ".txt"), 1,
         QString(201, 'x') + " (1).txt"},
        {"by whole characters", wide.repeated(69), 1, wide.repeated(68) + " (1)"},
        {"a long extension is cut with the name", "a." + QString(206, 'e'), 1, "a." + QString(203, 'e') + " (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString numbered = DownloadTarget::numbered(c.base, c.n);
        EXPECT_EQ(c.expected.toStdString(), numbered.toStdString());
        EXPECT_LE(numbered.toUtf8().size() + 46, 255);
    }
}

class DownloadTargetInFolder : public ::testing::Test {
protected:
    QString folderPath() const { return QString::fromStdString(folder.path()) + "/"; }
    QStringList entries() const
    {
        return QDir(QString::fromStdString(folder.path()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static bool isLink(const std::string& path)
    {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }

    testsupport::TempDir folder;
};

TEST_F(DownloadTargetInFolder, TheFirstFreeNameIsClaimedAndNothingThereIsReplacedOrFollowed)
{
    testsupport::TempDir other;
    const std::string elsewhere = other.writeFile("file", "the user's file elsewhere");
    struct Case {
        const char* name;
        std::function<void()> before;
        QString fileName;
        QString claimed;
    };
    const Case cases[] = {
        {"a free name", [] {}, "report.docx", "report.docx"},
        {"a taken name", [&] { folder.writeFile("existing.txt", "mine"); }, "existing.txt", "existing (1).txt"},
        {"a dot name over a dot file",
         [&] {
             folder.writeFile(".bashrc", "mine");
             folder.writeFile("bashrc", "mine too");
         },
         ".bashrc", "bashrc (1)"},
        {"the next free number",
         [&] {
             folder.writeFile("twice.txt", "mine");
             folder.writeFile("twice (1).txt", "mine");
         },
         "twice.txt", "twice (2).txt"},
        {"a link to a file", [&] { ASSERT_EQ(0, ::symlink(elsewhere.c_str(), folder.file("link.txt").c_str())); },
         "link.txt", "link (1).txt"},
        {"a link to nothing", [&] { ASSERT_EQ(0, ::symlink("/nonexistent", folder.file("dangling.txt").c_str())); },
         "dangling.txt", "dangling (1).txt"},
        {"a folder", [&] { QDir().mkpath(QString::fromStdString(folder.file("notes"))); }, "notes", "notes (1)"},
        {"a long name that is taken", [&] { folder.writeFile(std::string(205, 'x') + ".txt", "mine"); },
         QString(250, 'x') + ".txt", QString(201, 'x') + " (1).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const QStringList before = entries();
        const QString claimed = DownloadTarget::reserve(folderPath(), c.fileName);
        EXPECT_EQ((folderPath() + c.claimed).toStdString(), claimed.toStdString());
        const QFileInfo file(claimed);
        EXPECT_TRUE(file.isFile() && !file.isSymLink());
        EXPECT_EQ(0, file.size());
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser,
                  file.permissions());
        QStringList after = entries();
        after.removeOne(c.claimed);
        EXPECT_EQ(before, after);
    }
    EXPECT_EQ("mine", testsupport::readFile(folder.file("existing.txt")));
    EXPECT_EQ("mine", testsupport::readFile(folder.file(".bashrc")));
    EXPECT_TRUE(isLink(folder.file("link.txt")));
    EXPECT_TRUE(isLink(folder.file("dangling.txt")));
    EXPECT_EQ("the user's file elsewhere", testsupport::readFile(elsewhere));
}

TEST_F(DownloadTargetInFolder, TwoDownloadsOfOneNameGetTwoFiles)
{
    const QString first = DownloadTarget::reserve(folderPath(), "same.txt");
    const QString second = DownloadTarget::reserve(folderPath(), "same.txt");
    EXPECT_EQ((folderPath() + "same.txt").toStdString(), first.toStdString());
    EXPECT_EQ((folderPath() + "same (1).txt").toStdString(), second.toStdString());
}

TEST_F(DownloadTargetInFolder, ARefusedNameOrAMissingFolderClaimsNothing)
{
    EXPECT_TRUE(DownloadTarget::reserve(folderPath(), "..").isEmpty());
    EXPECT_TRUE(DownloadTarget::reserve(folderPath() + "missing/", "a.txt").isEmpty());
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(DownloadTargetInFolder, ReleaseRemovesOnlyAnEmptyClaim)
{
    const QString empty = DownloadTarget::reserve(folderPath(), "empty.txt");
    const QString filled = DownloadTarget::reserve(folderPath(), "filled.txt");
    testsupport::writeFile(filled.toStdString(), "downloaded");
    ASSERT_EQ(0, ::symlink(filled.toStdString().c_str(), folder.file("link.txt").c_str()));
    for (const QString& path : {empty, filled, folderPath() + "link.txt", folderPath() + "missing.txt"}) {
        DownloadTarget::release(path);
    }
    EXPECT_EQ((QStringList{"filled.txt", "link.txt"}), entries());
}

} // namespace
