#ifndef APP_UI_WIDGETS_QX_MASK_LABEL_H
#define APP_UI_WIDGETS_QX_MASK_LABEL_H

#include "ui/widgets/qx_click_label.h"

// A clickable label that shows its pixmap in the circle inscribed in the square on its shorter side, at its
// top left: the round avatar. Without a pixmap it paints as a plain label. GUI thread.
class QxMaskLabel : public QxClickLabel {
    Q_OBJECT
public:
    explicit QxMaskLabel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
