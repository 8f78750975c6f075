#ifndef APP_UI_WIDGETS_QX_ELIDED_LABEL_H
#define APP_UI_WIDGETS_QX_ELIDED_LABEL_H

#include <QLabel>

// A label for a text from outside: it shows the text as plain text on one line (line breaks and other control
// characters as spaces), as much of it as its width holds, cut with "…", and the whole text as its tool tip.
// What it shows is always the cut text, so its size hint never asks for more room than it has: a long text
// cannot widen what holds it. Give it a minimum width or a layout that stretches it. Laying a text out costs in
// proportion to its length, so callers bound the text first. GUI thread.
class QxElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit QxElidedLabel(QWidget* parent);

    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    // The whole text on one line.
    QString m_oneLine;
};

#endif
