#ifndef APP_UI_LOGIN_OUTSIDE_LOGIN_TAB_WIDGET_H
#define APP_UI_LOGIN_OUTSIDE_LOGIN_TAB_WIDGET_H

#include "core/nubokit/qx_response_bean.h"
#include "ui/login/web_login_tab_widget.h"

#include <functional>
#include <memory>

class BgTaskScheduler;

namespace QxCore {
class QxCoreServer;
}

// What the QQ and DingDing login tabs share. Their login pages have no fixed address: the service hands one out
// on request, so the tab fetches it in the background (its first reload does), then loads it like any login
// page. Once an address has arrived, reloads load the last page again and never fetch; until then, each reload
// from the error page fetches anew. The address that setUrl is given is ignored; loadUrl (a second-verification
// page) loads as in any login tab.
//
// GUI thread only. The fetch runs on the global thread pool and touches no widget: its outcome reaches the tab
// through the subclass's queued signals. Destroying the tab drops a fetch in flight, so no signal follows.
class OutsideLoginTabWidget : public WebLoginTabWidget {
    Q_OBJECT
public:
    void setUrl(const QString& url) override;
    // Nothing while fetching; the last page again once an address arrived; otherwise a fetch.
    void reload() override;
    // True while fetching, otherwise the view's state.
    bool isLoading() override;

protected:
    using UrlFetch = QxResponseBean<QString> (QxCore::QxCoreServer::*)();
    using UrlFetched = std::function<void(const QString& url)>;
    using UrlFailed = std::function<void(const QString& errCode, const QString& errMsg)>;

    OutsideLoginTabWidget(const QString& type, QWidget* parent);
    ~OutsideLoginTabWidget() override;

    // The subclass's fetch, which calls fetchUrl with its core-server operation and signals.
    virtual void fetchUrlAndLoad() = 0;
    // Marks the tab fetching, shows it waiting and asks the core server through `fetch` on a pool thread. There,
    // unless the fetch was dropped meanwhile, `fetched` gets the address, or `failed` the code and message (an
    // answer without an address is a failure too); they only emit the subclass's queued signals.
    void fetchUrl(UrlFetch fetch, const UrlFetched& fetched, const UrlFailed& failed);
    // The two ends of a fetch, on the GUI thread: keep the address and load it, or show the error page.
    void loadFetchedUrl(const QString& url);
    void showFetchFailure();
    // Drops a fetch in flight. A subclass calls it first thing in its destructor, since the outcome emits the
    // subclass's signals.
    void dropFetch();

private:
    bool m_fetching = false;
    QString m_fetchedUrl;
    std::unique_ptr<BgTaskScheduler> m_scheduler;
};

#endif
