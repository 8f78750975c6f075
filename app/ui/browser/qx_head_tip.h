#ifndef APP_UI_BROWSER_QX_HEAD_TIP_H
#define APP_UI_BROWSER_QX_HEAD_TIP_H

#include <QWidget>

class QHBoxLayout;
class QLabel;

// A toast: one line of text beside a warning icon, centred over its anchor window 60 pixels below the
// anchor's top edge, for 1.5 seconds after the last show(). It is a tool-tip window that shows without
// taking the focus, so the page under it keeps its keys and pointer.
//
// GUI thread only. Its owner creates it once, with the anchor as parent, and reuses it.
class QxHeadTip : public QWidget {
    Q_OBJECT
public:
    explicit QxHeadTip(QWidget* parent);

    // Shows `text`; a toast still on screen takes the new text and its time starts again.
    void show(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTextStyle();

    QWidget* m_anchor;
    int m_timerId = 0;
    QLabel* m_textLabel;
    QLabel* m_iconLabel;
    QHBoxLayout* m_layout;
};

#endif
