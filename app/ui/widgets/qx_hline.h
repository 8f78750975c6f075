#ifndef APP_UI_WIDGETS_QX_HLINE_H
#define APP_UI_WIDGETS_QX_HLINE_H

#include <QWidget>

// A plain line of one colour, as wide and high as its owner sizes it (1 × 13 for the tab separators, height 1
// for the strip's bottom rule). GUI thread.
class QxHLine : public QWidget {
    Q_OBJECT
public:
    // `colour` is 0xRRGGBB.
    QxHLine(QWidget* parent, int colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_colour;
};

#endif
