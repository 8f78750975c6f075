#ifndef APP_UI_WIDGETS_QX_CLICK_LABEL_H
#define APP_UI_WIDGETS_QX_CLICK_LABEL_H

#include <QLabel>

// A label that reports a left-button click (on release). A receiver of the click may delete the label. GUI thread.
class QxClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit QxClickLabel(QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif
