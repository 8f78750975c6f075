#ifndef APP_UI_BROWSER_QX_NAVIGATION_ITEM_H
#define APP_UI_BROWSER_QX_NAVIGATION_ITEM_H

#include "ui/browser/qx_tab_window.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMovie;
class QPushButton;
class QxHLine;

// The strip's widths, in pixels before QxStyle::dpiScaled: the narrowest and widest tab button, and the home
// button's fixed width.
extern const int MIN_TAB_NAVI_WIDTH;  // 76
extern const int MAX_TAB_NAVI_WIDTH;  // 230
extern const int HOME_TAB_NAVI_WIDTH; // 148

// One button of the tab strip: the page's icon (or a small loading animation), its title and, on every button
// but the home button, a close control. The selected button is a raised cell with side and top borders; the
// others are grey cells above the strip's bottom rule, parted by thin separators.
//
// GUI thread only. The page is not owned.
class QxNavigationItem : public QWidget {
    Q_OBJECT
public:
    QxNavigationItem(IQxTabWindow* tab, bool closable, QWidget* parent);

    void setTitle(const QString& title);
    // Shows `picture` when it is not null (a picture from outside, decoded at its size off the GUI thread), else
    // the resource picture at `path` at 16 × 16 (decoded only when the path changes; an empty picture for a path
    // that is no resource), and stops the animation.
    void setIcon(const QString& path, const QPixmap& picture = QPixmap());
    void setLoading();
    // The selected look.
    void check();
    // The unselected look, with the left and right separators shown or not.
    void uncheck(bool leftLine, bool rightLine);
    // Cleared while the button is dragged: the button becomes an empty slot between two separators, while the
    // strip's ghost shows its content. Set again, it shows its content in the selected look.
    void setMovingVisible(bool visible);
    IQxTabWindow* getTabWindow() const;
    // The last path given to setIcon, and the picture shown for it.
    QString getIcon() const;
    QPixmap getIconPixmap() const;

    virtual void setCloseIcon();
    virtual void caculateBackgroundColor();

signals:
    void clicked();

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A left press shows the button's tab; a right release opens the tab menu. Presses, moves and releases
    // are left unaccepted, so the strip hears them as well (it drags the buttons).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setLinesColour(bool leftLine, bool rightLine);

    QHBoxLayout* m_layout;
    QLabel* m_iconLabel;
    QLabel* m_titleLabel;
    QWidget* m_spacer;
    QPushButton* m_closeButton;
    bool m_checked = false;
    const bool m_closable;
    IQxTabWindow* const m_tab;
    QxHLine* m_leftLine;
    QxHLine* m_rightLine;
    QString m_backgroundColour;
    QMovie* m_loadingMovie = nullptr;
    QString m_iconPath;
    QPixmap m_iconPicture;
    // The resource picture last decoded, and its path.
    QString m_decodedPath;
    QPixmap m_decodedPicture;
    bool m_movingVisible = true;
};

#endif
