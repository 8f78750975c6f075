/*
 * Looks up a tab's icon name in one fixed table, by file suffix or by icon type. Both public
 * look-ups go through find, which differs only in the column it searches; a title is first cut
 * down to its suffix.
 */
#include "ui/browser/tab_icons.h"

#include <vector>

namespace {

// One icon and what selects it. The service's own document and mind-map types, and the extensions of the
// office suite that ships with the service (word processor, spreadsheet, presentation: "ts*"), are names of
// this product.
struct TabIconRow {
    const char* icon;
    std::vector<const char*> suffixes;
    std::vector<const char*> iconTypes;
};

// An empty list means that the icon cannot be reached by that column: "tab_note" is found by icon
// type alone, "tab_pdf" by suffix alone.
const TabIconRow TAB_ICONS[] = {
    {"tab_word", {"doc", "docx", "dot", "rtf", "xml", "docm", "dotm", "tsw", "tswt", "tswx"}, {"word"}},
    {"tab_txt", {"txt", "log"}, {}},
    {"tab_excel",
     {"xls", "xlsx", "xlsm", "xlsb", "xlam", "xltx", "xltm", "xlt", "xla", "xlw", "odc", "dbf", "prn", "tse", "tset",
      "tsex", "tsem"},
     {"excel"}},
    {"tab_ppt", {"ppt", "pptx", "pptm", "ppsx", "ppsm", "pps", "potx", "potm", "pot", "tsp", "tspt"}, {"ppt"}},
    {"tab_pdf", {"pdf"}, {}},
    {"tab_kwel_doc", {"kweldoc"}, {"kweldoc"}},
    {"tab_mind", {"kwelmind"}, {"kwelmind"}},
    {"tab_note", {}, {"note"}},
    {"tab_pic", {"jpg", "png", "jpeg", "bmp", "svg", "gif"}, {"pic"}},
    {"tab_h5_pic", {"h5"}, {"h5"}},
    {"tab_zip", {"zip", "rar", "7z", "tar", "iso", "cab", "gz", "z", "jar", "ace"}, {"zip"}},
};

// The member pointer picks the list to search. Rows are tried from the top and the first match
// wins, so an entry repeated in a later row would have no effect.
QString find(const QString& value, std::vector<const char*> TabIconRow::*column)
{
    if (value.isEmpty())
        return QString();
    for (const TabIconRow& row : TAB_ICONS)
        for (const char* entry : row.*column)
            if (value == QLatin1String(entry))
                return QLatin1String(row.icon);
    return QString();
}

} // namespace

QString TabIcons::forTitle(const QString& title)
{
    return find(titleSuffix(title), &TabIconRow::suffixes);
}

QString TabIcons::forIconType(const QString& iconType)
{
    return find(iconType, &TabIconRow::iconTypes);
}

QString TabIcons::titleSuffix(const QString& title)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole title. Cutting the path
    // first keeps a dot in a folder name out: "a.b/c" has no suffix, while "x/data.tar.gz" gives
    // "gz".
    const QString leaf = title.mid(title.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = leaf.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : leaf.mid(dot + 1);
}
