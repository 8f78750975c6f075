// The file chooser that a page's file input opens: the program's own dialog, a window modal to the view's
// window, offering the page's accepted types first; what the user picks reaches the page, and a cancel leaves
// the input empty.

#include "support/tempdir.h"
#include "app/ui/webtest.h"

#include <QFileDialog>

using namespace uitest;

class FileChooserTest : public WebViewTest {};

TEST_F(FileChooserTest, WhatTheUserPicksReachesThePageAndACancelNothing)
{
    const testsupport::TempDir folder;
    const QString picked = QString::fromStdString(folder.writeFile("picked.txt", "bytes"));
    const struct {
        const char* how;
        const char* attributes;
        const char* offered; // the first filter, or none of ours
        FileChooserDriver::Action answer;
        const char* chosen; // what the input holds afterwards
    } rows[] = {
        {"a file picked", "accept='.txt, image/png'", "可选的文件 (*.png *.txt)",
         [&](QFileDialog* chooser) {
             chooser->selectFile(picked);
             // What its 打开 button does.
             static_cast<QDialog*>(chooser)->accept();
         },
         "picked.txt"},
        // Types it does not know, or that would break the filter's syntax, offer no filter.
        {"cancelled", "accept='.t x t, nosuch/type'", nullptr, [](QFileDialog* chooser) { chooser->reject(); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
        FileChooserDriver driver;
        driver.then(row.answer);
        clickFileInput(view, QString::fromUtf8(row.attributes));
        ASSERT_TRUE(waitUntil([&] { return !driver.shown.empty(); }));
        const FileChooserDriver::Shown& shown = driver.shown[0];
        EXPECT_EQ(QString::fromUtf8("选择文件"), shown.title);
        if (row.offered)
            EXPECT_EQ((QStringList{QString::fromUtf8(row.offered), QString::fromUtf8("所有文件 (*)")}), shown.filters);
        else
            EXPECT_FALSE(shown.filters.join('\n').contains(QString::fromUtf8("可选的文件")))
                << shown.filters.join('\n').toStdString();
        EXPECT_EQ(Qt::WindowModal, shown.modality);
        ASSERT_NE(nullptr, shown.parent);
        EXPECT_EQ(window.get(), shown.parent->window());
        if (*row.chosen) {
            ASSERT_TRUE(waitUntil([&] { return evaluate("window.chosenFiles || ''").toString() == row.chosen; }));
        }
        EXPECT_EQ(
            QString::fromUtf8(row.chosen),
            evaluate("Array.from(document.getElementById('test-file').files).map(f => f.name).join('|')").toString());
        EXPECT_EQ(0, driver.stuck);
    }
}
