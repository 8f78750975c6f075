#ifndef APP_UI_BROWSER_NAVIGATION_MENU_STYLE_H
#define APP_UI_BROWSER_NAVIGATION_MENU_STYLE_H

class QMenu;
class QWidget;

// What the strip's two menus share: their frame, and one widget action whose panel carries their entries.
class NavigationMenuStyle {
public:
    // Styles `menu` and gives it the panel, a transparent widget with a vertical layout (margins and spacing 0)
    // to which the caller adds the entries. The panel belongs to the menu's action.
    static QWidget* setUp(QMenu* menu);
};

#endif
