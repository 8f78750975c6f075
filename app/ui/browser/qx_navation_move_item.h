#ifndef APP_UI_BROWSER_QX_NAVATION_MOVE_ITEM_H
#define APP_UI_BROWSER_QX_NAVATION_MOVE_ITEM_H

#include <QWidget>

class QxNavigationItem;

// The ghost of a tab button being dragged along the strip: a selected-looking copy of the button that follows
// the mouse at the button's height, while the button itself stands empty in its slot.
//
// GUI thread only. A hidden child of the strip; the dragged button is not owned, the copy is.
class QxNavationMoveItem : public QWidget {
    Q_OBJECT
public:
    explicit QxNavationMoveItem(QWidget* parent);

    // Rebuilds the copy from `item` and shows it over the button.
    virtual void setNavigationItem(QxNavigationItem* item);
    virtual QxNavigationItem* getNavigationItem();
    virtual void hide();
    virtual void show();
    // Places the ghost at `x`, at the dragged button's height; nothing before a button is set.
    virtual void move(int x);
    virtual bool isVisible();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QxNavigationItem* m_item = nullptr;
    QxNavigationItem* m_copy = nullptr;
};

#endif
