#ifndef APP_UI_BROWSER_TAB_ICONS_H
#define APP_UI_BROWSER_TAB_ICONS_H

#include <QString>

// Which icon a web-page tab shows for the document it holds: found from the page title's file suffix, or, for
// a page without a title, from the "icontype" query item of the tab's URL. Both look-ups are case-sensitive.
// The icons are resources ":global/<name>" (PNG). Any thread.
class TabIcons {
public:
    // The icon name for a title's suffix ("report.docx" → "tab_word"); "" when the title has no suffix or the
    // table has none for it.
    static QString forTitle(const QString& title);
    // The icon name for an "icontype" value ("pic" → "tab_pic"); "" when the table has none.
    static QString forIconType(const QString& iconType);
    // The text after the last "." of the part after the last "/"; "" without a dot.
    static QString titleSuffix(const QString& title);
};

#endif
