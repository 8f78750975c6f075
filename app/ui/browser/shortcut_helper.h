#ifndef APP_UI_BROWSER_SHORTCUT_HELPER_H
#define APP_UI_BROWSER_SHORTCUT_HELPER_H

class QMenu;

// The Edit menu's items. GUI thread.
class ShortcutHelper {
public:
    // Appends "剪切", "复制", "粘贴", "撤销", "重做" and "全选" with the platform's standard keys. Each acts on the
    // widget that has the focus: on a web page through the page's own edit action, on a text field through its
    // slot of that name; with the focus elsewhere it does nothing.
    static void setupEditShortcut(QMenu* menu);
};

#endif
