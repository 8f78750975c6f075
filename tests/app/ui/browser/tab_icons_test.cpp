// The tab icon of a page: by the title's file suffix, or, for a page without a title, by the URL's "icontype".
// Both columns compare case-sensitively; what the table lacks keeps the previous icon (an empty answer).

#include "ui/browser/tab_icons.h"

#include <gtest/gtest.h>

TEST(TabIcons, TitleSuffixesSelectTheirGroupsIcon)
{
    const struct {
        const char* title;
        const char* icon;
    } cases[] = {
        {"report.docx", "tab_word"},
        {"Notes/2024/plan.rtf", "tab_word"},
        {"budget.final.xlsx", "tab_excel"},
        {"q3.prn", "tab_excel"},
        {"deck.pps", "tab_ppt"},
        {"scan.pdf", "tab_pdf"},
        {"server.log", "tab_txt"},
        {"photo.jpeg", "tab_pic"},
        {"banner.h5", "tab_h5_pic"},
        {"backup.7z", "tab_zip"},
        {"archive.tar.z", "tab_zip"},
        {"plan.kweldoc", "tab_kwel_doc"},
        {"ideas.kwelmind", "tab_mind"},
        {"report.DOCX", ""}, // case-sensitive
        {"no suffix", ""},   // no dot
        {"trailing.", ""},   // an empty suffix
        {"v1.2/readme", ""}, // the dot stands before the last "/"
        {"clip.mp4", ""},    // not in the table
        {"", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(QString::fromLatin1(row.icon), TabIcons::forTitle(QString::fromUtf8(row.title)));
    }
}

TEST(TabIcons, IconTypesSelectTheirIconWithoutPdfOrText)
{
    const struct {
        const char* iconType;
        const char* icon;
    } cases[] = {
        {"word", "tab_word"},
        {"excel", "tab_excel"},
        {"ppt", "tab_ppt"},
        {"kweldoc", "tab_kwel_doc"},
        {"kwelmind", "tab_mind"},
        {"note", "tab_note"},
        {"pic", "tab_pic"},
        {"h5", "tab_h5_pic"},
        {"zip", "tab_zip"},
        {"pdf", ""},
        {"txt", ""},
        {"Pic", ""},
        {"", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.iconType);
        EXPECT_EQ(QString::fromLatin1(row.icon), TabIcons::forIconType(QString::fromLatin1(row.iconType)));
    }
}
