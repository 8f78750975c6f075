#ifndef APP_UI_LOGIN_QQ_WEB_LOGIN_WIDGET_H
#define APP_UI_LOGIN_QQ_WEB_LOGIN_WIDGET_H

#include "ui/login/outside_login_tab_widget.h"

// The QQ login tab: the service hands out its page's address on request (OutsideLoginTabWidget). GUI thread.
class QQWebLoginWidget : public OutsideLoginTabWidget {
    Q_OBJECT
public:
    QQWebLoginWidget(const QString& type, QWidget* parent);
    ~QQWebLoginWidget() override;

    // Fetches the QQ login page's address in the background; the page loads once it has arrived.
    void getQQUrlFromServerAndLoad();

signals:
    void sendGetQQUrlSuccess(const QString& url);
    void sendGetQQUrlFailed(const QString& errCode, const QString& errMsg);

public slots:
    void receGetQQUrlSuccess(const QString& url);
    void receGetQQUrlFailed(const QString& errCode, const QString& errMsg);

protected:
    void fetchUrlAndLoad() override;
};

#endif
