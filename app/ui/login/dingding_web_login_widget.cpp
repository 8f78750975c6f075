/*
 * Supplies the DingDing address request to the fetching and loading done by OutsideLoginTabWidget.
 * The outcome of a fetch is emitted as a signal of this class, and its slot then loads the page or
 * shows the failure.
 */
#include "ui/login/dingding_web_login_widget.h"

#include "core/qx_core_server.h"

dingdingWebLoginWidget::dingdingWebLoginWidget(const QString& type, QWidget* parent)
    : OutsideLoginTabWidget(type, parent)
{
    // Queued, so the slots run from the event loop of the widget's own thread, whichever thread
    // emits the signal.
    connect(this, &dingdingWebLoginWidget::sendGetDingDingUrlSuccess, this,
            &dingdingWebLoginWidget::receGetDingDingUrlSuccess, Qt::QueuedConnection);
    connect(this, &dingdingWebLoginWidget::sendGetDingDingUrlFailed, this,
            &dingdingWebLoginWidget::receGetDingDingUrlFailed, Qt::QueuedConnection);
}

dingdingWebLoginWidget::~dingdingWebLoginWidget()
{
    // The callbacks given to fetchUrl capture this and emit this class's signals, so the fetch is
    // dropped before this part of the object is gone.
    dropFetch();
}

void dingdingWebLoginWidget::getDingDingUrlFromServerAndLoad()
{
    fetchUrl(
        &QxCore::QxCoreServer::getAuthDingDingUrl, [this](const QString& url) { emit sendGetDingDingUrlSuccess(url); },
        [this](const QString& errCode, const QString& errMsg) { emit sendGetDingDingUrlFailed(errCode, errMsg); });
}

void dingdingWebLoginWidget::receGetDingDingUrlSuccess(const QString& url)
{
    loadFetchedUrl(url);
}

void dingdingWebLoginWidget::receGetDingDingUrlFailed(const QString&, const QString&)
{
    showFetchFailure();
}

void dingdingWebLoginWidget::fetchUrlAndLoad()
{
    getDingDingUrlFromServerAndLoad();
}
