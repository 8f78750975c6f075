#ifndef APP_UI_WIDGETS_QX_NAVIGATIONS_BAR_H
#define APP_UI_WIDGETS_QX_NAVIGATIONS_BAR_H

#include <QWidget>

// The base of the main window's title bar (the tab strip). It neither drags nor maximises the window: a
// double-click on it is consumed without effect. GUI thread.
class QxNavigationsBar : public QWidget {
    Q_OBJECT
public:
    // `parent` is the window the bar belongs to; it owns the bar.
    explicit QxNavigationsBar(QWidget* parent);

    // Hooks for a window state change; empty here.
    virtual void onShowMax();
    virtual void onShowMin();
    virtual void onShowNormal();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    QWidget* m_parent;
    bool m_doubleClick = true;
};

#endif
