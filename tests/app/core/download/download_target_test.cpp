// The names that page downloads get in the user's folder, as desktop browsers give them: hidden and misleading
// names made plain, taken names numbered, never a file or a link of the user's replaced or followed, and never
// a path of another running download.

#include "core/download/download_target.h"

#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks name() and path() on one table, so both must agree on each file name a page may send.
// Neither call touches the disk here, and the folder used need not exist.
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
    // The limit is 255 - 46 = 209 bytes of UTF-8, not characters. With ".txt" kept, 205 bytes are
    // left for the stem: 68 three-byte characters take 204, and a 69th would split, so the result
    // has 208 bytes. An extension of up to 16 bytes with its dot survives a cut (193 + 16 = 209),
    // while a longer one is cut like any other text (200 + 1 + 8 = 209). Control and format
    // characters become "_" before leading dots and spaces are dropped, so "\t.bashrc" keeps its
    // dot behind the "_".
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
    // The trailing slash matters: path() is expected to be the folder and the name put together
    // with nothing between them.
    const QString folder = QStringLiteral("/tmp/chosen/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = DownloadTarget::name(c.fileName);
        EXPECT_EQ(c.expected.toStdString(), name.toStdString());
        // Measured in UTF-8 bytes because file systems limit a name's bytes; QString::size() would
        // count UTF-16 units and let wide characters through.
        EXPECT_LE(name.toUtf8().size() + 46, 255);
        // A refused name must give an empty path, not the bare folder, so that a caller can tell a
        // refusal by isEmpty() alone.
        EXPECT_EQ(c.expected.isEmpty() ? std::string() : (folder + c.expected).toStdString(),
                  DownloadTarget::path(folder, c.fileName).toStdString());
    }
}

// The number takes its bytes from the stem, since a name that already fills the limit would
// outgrow it once " (1)" is added.
TEST(DownloadTarget, NumberedNamesStayWithinTheSameBytes)
{
    struct Case {
        const char* name;
        QString base;
        int n;
        QString expected;
    };
    const QString wide(1, QChar(0x6587));
    // With " (12)" taking 5 bytes and ".txt" 4, 209 - 9 = 200 bytes remain for the stem. 69
    // three-byte characters are 207 bytes, and with " (1)" they would be 211, so one whole
    // character goes and 208 remain. The extension of 206 letters cannot be kept whole, so the
    // number goes to the very end: 2 + 203 + 4 = 209.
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

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder and sees no claims or files of another test.
class DownloadTargetInFolder : public ::testing::Test {
protected:
    QString folderPath() const { return QString::fromStdString(folder.path()) + "/"; }
    QStringList entries() const
    {
        // Hidden is needed to see ".bashrc", and System to see a link to nothing, which QDir
        // otherwise leaves out. Sorting by name makes two listings comparable.
        return QDir(QString::fromStdString(folder.path()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static bool isLink(const std::string& path)
    {
        // lstat looks at the link itself; stat would follow it and fail on a dangling one. A path
        // that does not exist counts as no link.
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }

    testsupport::TempDir folder;
};

// All rows share one folder, so files pile up from row to row and each row needs names of its own.
// The checks after the loop then look at what the earlier rows left.
TEST_F(DownloadTargetInFolder, TheFirstFreeNameIsClaimedAndNothingThereIsReplacedOrFollowed)
{
    // A second folder keeps the link's destination out of the listing, so a write through the link
    // would show only in that file's text.
    testsupport::TempDir other;
    const std::string elsewhere = other.writeFile("file", "the user's file elsewhere");
    struct Case {
        const char* name;
        // Runs just before the claim and sets up what the user already has. An ASSERT inside it
        // leaves only the lambda, so the row still goes on to its claim.
        std::function<void()> before;
        QString fileName;
        QString claimed;
    };
    const Case cases[] = {
        {"a free name", [] {}, "report.docx", "report.docx"},
        {"a taken name", [&] { folder.writeFile("existing.txt", "mine"); }, "existing.txt", "existing (1).txt"},
        {"a dot name over a dot file",
         [&] {
             // The name ".bashrc" is first made "bashrc", so it is the plain file that blocks it;
             // both are there to show that neither is touched.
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
        // Taken after the row's setup, so that the only difference later is what the claim itself
        // made.
        const QStringList before = entries();
        // A new object for each row carries over no claims and no numbers, so the row depends on
        // the disk alone.
        DownloadTarget::Claims claims;
        const QString claimed = claims.claim("k", folderPath(), c.fileName);
        EXPECT_EQ((folderPath() + c.claimed).toStdString(), claimed.toStdString());
        const QFileInfo file(claimed);
        // isFile() follows links and would accept a link to a file, hence the second test.
        EXPECT_TRUE(file.isFile() && !file.isSymLink());
        EXPECT_EQ(0, file.size());
        // This is mode 0600. Qt reports the owner's rights and the current user's rights as
        // separate flags, so both pairs appear; a group or other bit would break the equality.
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser,
                  file.permissions());
        QStringList after = entries();
        after.removeOne(c.claimed);
        // With the claimed name taken out, the listing must match the earlier one, so a claim adds
        // exactly one entry and removes or renames none.
        EXPECT_EQ(before, after);
    }
    EXPECT_EQ("mine", testsupport::readFile(folder.file("existing.txt")));
    EXPECT_EQ("mine", testsupport::readFile(folder.file(".bashrc")));
    EXPECT_TRUE(isLink(folder.file("link.txt")));
    EXPECT_TRUE(isLink(folder.file("dangling.txt")));
    EXPECT_EQ("the user's file elsewhere", testsupport::readFile(elsewhere));
}

// The second claim comes before any byte of the first has arrived, so the claim itself must hold
// the name, not the finished download.
TEST_F(DownloadTargetInFolder, TwoDownloadsOfOneNameGetTwoFiles)
{
    DownloadTarget::Claims claims;
    const QString first = claims.claim("one", folderPath(), "same.txt");
    const QString second = claims.claim("two", folderPath(), "same.txt");
    EXPECT_EQ((folderPath() + "same.txt").toStdString(), first.toStdString());
    EXPECT_EQ((folderPath() + "same (1).txt").toStdString(), second.toStdString());
}

// Both refusals return an empty path. The last check shows that the missing folder is not created
// on the way.
TEST_F(DownloadTargetInFolder, ARefusedNameOrAMissingFolderClaimsNothing)
{
    DownloadTarget::Claims claims;
    EXPECT_TRUE(claims.claim("dots", folderPath(), "..").isEmpty());
    EXPECT_TRUE(claims.claim("missing", folderPath() + "missing/", "a.txt").isEmpty());
    EXPECT_TRUE(entries().isEmpty());
}

// What a download puts beside its target ("<t>.dl", "<t>.s3.sha1", "<t>.jv.sha1", "<t>.<40 hex>.sha1") is
// not known to the folder until the transfer makes it, and its SHA-1 not even to the download: a page's name
// that matches such a name of a running download, or whose own such names would be a running download's
// target, takes the next free name.
TEST_F(DownloadTargetInFolder, NoRunningDownloadOfTheFolderSharesAPathWithAnother)
{
    // Exactly 40 digits, the length of a SHA-1 in hex, which makes "a.<hex>.sha1" a possible
    // partial file of "a".
    const QString hex = "0123456789abcdef0123456789abcdef01234567";
    const QString upper = "A." + hex.toUpper();
    // 204 bytes: its side folder's name is not shortened, its numbered names are.
    const QString stem200(200, 'x');
    // With ".dl" this is 207 bytes and fits. The number would make it 211, so the stem "xxx.bin"
    // loses two bytes: 209 - 4 - 3 = 202, which is the 200 letters and ".b".
    const QString longName = stem200 + ".bin";
    // How the page's download spells its folder, compared with the running ones: the same text, a
    // path through "..", a path through a link, or a truly different folder.
    enum Via { Same, Dotted, Link, Other };
    struct Case {
        const char* name;
        // Claimed in this order before the page's name, and each must get its name unchanged, so a
        // row's own names must not clash with each other.
        QStringList running;
        QString fileName;
        QString claimed;
        Via via;
        bool endedFirst;
    };
    // In "both ways at once", "r.txt" is itself running, and "r (1).txt" would have its side
    // folder at "r (1).txt.dl", which is a running target, so 2 is the first number left. In most
    // rows the wanted path is not on disk, so a look at the folder alone would hand it out.
    const Case cases[] = {
        {"the side folder of a target", {"a"}, "a.dl", "a (1).dl", Same, false},
        {"the S3 partial file", {"a"}, "a.s3.sha1", "a.s3 (1).sha1", Same, false},
        {"the jv partial file", {"a"}, "a.jv.sha1", "a.jv (1).sha1", Same, false},
        {"a partial file of any SHA-1", {"a"}, "a." + hex + ".sha1", "a." + hex + " (1).sha1", Same, false},
        {"a target whose side folder is taken", {"a.dl"}, "a", "a (1)", Same, false},
        {"a target whose S3 partial file is taken", {"a.s3.sha1"}, "a", "a (1)", Same, false},
        {"a target whose partial file is taken", {"a." + hex + ".sha1"}, "a", "a (1)", Same, false},
        {"both ways at once", {"r.txt", "r (1).txt.dl"}, "r.txt", "r (2).txt", Same, false},
        {"a number whose side folder is taken", {"a", "a (1)"}, "a.dl", "a (2).dl", Same, false},
        {"a target in another letter case", {"Report.TXT"}, "report.txt", "report (1).txt", Same, false},
        {"a side folder in another letter case", {"a"}, "A.DL", "A (1).DL", Same, false},
        {"a partial file in another letter case", {"a"}, upper + ".SHA1", upper + " (1).SHA1", Same, false},
        {"a long target's side folder", {longName}, longName + ".dl", stem200 + ".b (1).dl", Same, false},
        {"the folder by another spelling", {"a"}, "a.dl", "a (1).dl", Dotted, false},
        {"the folder through a link", {"a"}, "a.dl", "a (1).dl", Link, false},
        {"another folder", {"a"}, "a.dl", "a.dl", Other, false},
        {"a download that has ended", {"a"}, "a.dl", "a.dl", Same, true},
        {"a name beside no target", {"a"}, "b.dl", "b.dl", Same, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a numbered subfolder, since the empty files of earlier claims would
        // otherwise count as taken names.
        const QString sub = folderPath() + QString::number(++row);
        ASSERT_TRUE(QDir().mkpath(sub + "/other"));
        // The link lies in "other" and points back to the row's folder, so "other/link/" reaches
        // the same files by a different path.
        ASSERT_EQ(0, ::symlink(sub.toStdString().c_str(), (sub + "/other/link").toStdString().c_str()));
        DownloadTarget::Claims claims;
        QStringList keys;
        for (const QString& running : c.running) {
            keys << "running " + running;
            ASSERT_EQ((sub + "/" + running).toStdString(), claims.claim(keys.back(), sub + "/", running).toStdString());
        }
        if (c.endedFirst) {
            for (const QString& key : keys)
                claims.forget(key);
        }
        // The claimed path is expected to begin with the folder as the caller wrote it, even where
        // the clash was found through another spelling.
        const QString folder = c.via == Dotted ? sub + "/other/../"
            : c.via == Link                    ? sub + "/other/link/"
            : c.via == Other                   ? sub + "/other/"
                                               : sub + "/";
        EXPECT_EQ((folder + c.claimed).toStdString(), claims.claim("page", folder, c.fileName).toStdString());
    }
}

// Covers the memory that a Claims object keeps for a name while downloads of the folder run: where
// the last search stopped, and that it ran out.
TEST_F(DownloadTargetInFolder, NumbersGoOnFromTheLastSearchWhileDownloadsRunAndANameWithNoneLeftIsRefused)
{
    folder.writeFile("r.txt", "mine");
    folder.writeFile("r (1).txt", "mine");
    DownloadTarget::Claims claims;
    EXPECT_EQ((folderPath() + "r (2).txt").toStdString(), claims.claim("k2", folderPath(), "r.txt").toStdString());
    // A number that the user frees while downloads run is not looked at again.
    ASSERT_TRUE(QFile::remove(folderPath() + "r (1).txt"));
    EXPECT_EQ((folderPath() + "r (3).txt").toStdString(), claims.claim("k3", folderPath(), "r.txt").toStdString());
    // The keys are the numbers themselves, so that one can be forgotten by its number below. 999
    // is the highest number given.
    for (int n = 4; n <= 999; ++n)
        ASSERT_EQ((folderPath() + QStringLiteral("r (%1).txt").arg(n)).toStdString(),
                  claims.claim(QString::number(n), folderPath(), "r.txt").toStdString());
    EXPECT_TRUE(claims.claim("k1000", folderPath(), "r.txt").isEmpty());
    // Refused without a new search, while any download of the folder runs; another name is unaffected.
    ASSERT_TRUE(QFile::remove(folderPath() + "r (500).txt"));
    // Now number 500 is free both on disk and among the claims, so only the remembered end of the
    // search can cause the next refusal.
    claims.forget("500");
    EXPECT_TRUE(claims.claim("k1001", folderPath(), "r.txt").isEmpty());
    EXPECT_EQ((folderPath() + "s.txt").toStdString(), claims.claim("s", folderPath(), "s.txt").toStdString());

    // Once none runs, the next search starts afresh.
    for (const QString& key : QStringList{"k2", "k3", "s"})
        claims.forget(key);
    // Every successful key has to go, as one left running would keep the old search position. 500
    // comes up a second time here; the refused k1000 and k1001 hold nothing to forget.
    for (int n = 4; n <= 999; ++n)
        claims.forget(QString::number(n));
    // "r.txt" is still the user's, and "r (1).txt" was removed above, so a search from the start
    // finds 1.
    EXPECT_EQ((folderPath() + "r (1).txt").toStdString(), claims.claim("again", folderPath(), "r.txt").toStdString());
}

// release() takes just a path and no key, so it must judge by what lies there: the empty file
// goes, while a file with content, a link and a missing path are left as they are.
TEST_F(DownloadTargetInFolder, ReleaseRemovesOnlyAnEmptyClaim)
{
    DownloadTarget::Claims claims;
    const QString empty = claims.claim("empty", folderPath(), "empty.txt");
    const QString filled = claims.claim("filled", folderPath(), "filled.txt");
    // Stands in for a transfer that has written its data into the claimed file.
    testsupport::writeFile(filled.toStdString(), "downloaded");
    ASSERT_EQ(0, ::symlink(filled.toStdString().c_str(), folder.file("link.txt").c_str()));
    for (const QString& path : {empty, filled, folderPath() + "link.txt", folderPath() + "missing.txt"}) {
        DownloadTarget::release(path);
    }
    EXPECT_EQ((QStringList{"filled.txt", "link.txt"}), entries());
}

} // namespace
