#ifndef APP_UI_WIDGETS_QX_WEB_ERROR_PAGE_H
#define APP_UI_WIDGETS_QX_WEB_ERROR_PAGE_H

#include <QWidget>

class QPushButton;

// What a tab shows in place of a page that failed to load: a picture, "网络连接异常，请稍后重试" and the button
// "重新加载", which asks the owner to load the page again. The owner sizes, shows, raises and hides it. GUI
// thread.
class QxWebErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit QxWebErrorPage(QWidget* parent);

signals:
    void sendReloadRequest();

private:
    QPushButton* m_reloadButton;
};

#endif
