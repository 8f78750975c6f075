#ifndef APP_UI_WIDGETS_QX_KWEL_CIRCLE_WAIT_H
#define APP_UI_WIDGETS_QX_KWEL_CIRCLE_WAIT_H

#include <QWidget>

class QMovie;

// The waiting animation over a page that loads: a spinner, 68 × 68, centred on white. Its owner sizes, shows
// and hides it, and starts and stops the animation. GUI thread.
class QxKwelCircleWait : public QWidget {
    Q_OBJECT
public:
    explicit QxKwelCircleWait(QWidget* parent);
    ~QxKwelCircleWait() override;

    void startAnimation();
    void stopAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* m_movie;
};

#endif
