/*
 * Ties the shared address fetch to the core server's getAuthQQUrl. The fetch callbacks only emit
 * signals on the pool thread; the queued connections from the constructor carry the outcome to the
 * GUI thread, where the slots end the fetch.
 */
#include "ui/login/qq_web_login_widget.h"

#include "core/qx_core_server.h"

QQWebLoginWidget::QQWebLoginWidget(const QString& type, QWidget* parent) : OutsideLoginTabWidget(type, parent)
{
    connect(this, &QQWebLoginWidget::sendGetQQUrlSuccess, this, &QQWebLoginWidget::receGetQQUrlSuccess,
            Qt::QueuedConnection);
    connect(this, &QQWebLoginWidget::sendGetQQUrlFailed, this, &QQWebLoginWidget::receGetQQUrlFailed,
            Qt::QueuedConnection);
}

QQWebLoginWidget::~QQWebLoginWidget()
{
    // Left to the base destructor, the fetch could outlive the QQ part of the object that its
    // callbacks captured.
    dropFetch();
}

void QQWebLoginWidget::getQQUrlFromServerAndLoad()
{
    fetchUrl(
        &QxCore::QxCoreServer::getAuthQQUrl, [this](const QString& url) { emit sendGetQQUrlSuccess(url); },
        [this](const QString& errCode, const QString& errMsg) { emit sendGetQQUrlFailed(errCode, errMsg); });
}

void QQWebLoginWidget::receGetQQUrlSuccess(const QString& url)
{
    loadFetchedUrl(url);
}

void QQWebLoginWidget::receGetQQUrlFailed(const QString&, const QString&)
{
    showFetchFailure();
}

void QQWebLoginWidget::fetchUrlAndLoad()
{
    getQQUrlFromServerAndLoad();
}
