#ifndef APP_UI_LOGIN_DINGDING_WEB_LOGIN_WIDGET_H
#define APP_UI_LOGIN_DINGDING_WEB_LOGIN_WIDGET_H

#include "ui/login/outside_login_tab_widget.h"

// The DingDing login tab: the service hands out its page's address on request (OutsideLoginTabWidget). GUI thread.
class dingdingWebLoginWidget : public OutsideLoginTabWidget {
    Q_OBJECT
public:
    dingdingWebLoginWidget(const QString& type, QWidget* parent);
    ~dingdingWebLoginWidget() override;

    // Fetches the DingDing login page's address in the background; the page loads once it has arrived.
    void getDingDingUrlFromServerAndLoad();

signals:
    void sendGetDingDingUrlSuccess(const QString& url);
    void sendGetDingDingUrlFailed(const QString& errCode, const QString& errMsg);

public slots:
    void receGetDingDingUrlSuccess(const QString& url);
    void receGetDingDingUrlFailed(const QString& errCode, const QString& errMsg);

protected:
    void fetchUrlAndLoad() override;
};

#endif
