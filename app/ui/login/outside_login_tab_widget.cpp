/*
 * Puts a background address lookup in front of the base tab's page loading. fetchUrl raises
 * m_fetching and hands the request to the scheduler; the outcome comes back through the two
 * callbacks, and loadFetchedUrl or showFetchFailure lowers the flag again. Until then reload does
 * nothing, so two fetches never overlap.
 */
#include "ui/login/outside_login_tab_widget.h"

#include "core/qx_core_server.h"
#include "core/thread/bg_task.h"

OutsideLoginTabWidget::OutsideLoginTabWidget(const QString& type, QWidget* parent)
    : WebLoginTabWidget(type, parent), m_scheduler(std::make_unique<BgTaskScheduler>())
{}

OutsideLoginTabWidget::~OutsideLoginTabWidget() = default;

void OutsideLoginTabWidget::setUrl(const QString&)
{}

void OutsideLoginTabWidget::reload()
{
    if (m_fetching)
        return;
    // The stored address only marks that one has arrived: the base reload loads its own last URL,
    // which may be a later page given through loadUrl.
    if (!m_fetchedUrl.isEmpty())
        WebLoginTabWidget::reload();
    else
        fetchUrlAndLoad();
}

bool OutsideLoginTabWidget::isLoading()
{
    return m_fetching || WebLoginTabWidget::isLoading();
}

void OutsideLoginTabWidget::fetchUrl(UrlFetch fetch, const UrlFetched& fetched, const UrlFailed& failed)
{
    m_fetching = true;
    showWaiting(true);
    showErrorPage(false);
    using Outcome = QxResponseBean<QString>;
    m_scheduler->scheduleTask<QString, Outcome>(
        QString(),
        [fetch](const QString&, Outcome* outcome) { *outcome = (QxCore::getCoreServerInstance()->*fetch)(); },
        [fetched, failed](const Outcome& outcome) {
            // An empty code with empty data also goes to `failed`, with an empty code.
            if (outcome.result.isEmpty() && !outcome.data.isEmpty())
                fetched(outcome.data);
            else
                failed(outcome.result, outcome.msg);
        });
}

void OutsideLoginTabWidget::loadFetchedUrl(const QString& url)
{
    m_fetchedUrl = url;
    m_fetching = false;
    innerSetUrl(url);
}

void OutsideLoginTabWidget::showFetchFailure()
{
    // Neither the code nor the message is shown: the error page offers the one way on, fetching again.
    m_fetching = false;
    showWaiting(false);
    showErrorPage(true);
}

void OutsideLoginTabWidget::dropFetch()
{
    m_scheduler = std::make_unique<BgTaskScheduler>();
}
