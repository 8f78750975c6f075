#ifndef APP_UI_WEBVIEW_QX_WEBENGINE_PAGE_H
#define APP_UI_WEBVIEW_QX_WEBENGINE_PAGE_H

#include <QWebEnginePage>

#include <functional>

// The page of every view. It asks its view about each navigation, and it catches each request for a new window
// in a throw-away page whose first navigation only names the URL: no window is ever opened. GUI thread.
class QxWebEnginePage : public QWebEnginePage {
public:
    // (url, isMainFrame) -> allow.
    using NavigationDecider = std::function<bool(const QUrl& url, bool isMainFrame)>;
    // The URL a page wanted a new window for; never empty or about:blank.
    using NewWindowHandler = std::function<void(const QUrl& url)>;

    QxWebEnginePage(QWebEngineProfile* profile, QObject* parent);

    // Without a decider every navigation is refused; without a handler new windows come to nothing.
    void setNavigationDecider(NavigationDecider decider) { m_decider = std::move(decider); }
    void setNewWindowHandler(NewWindowHandler handler) { m_newWindowHandler = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The throw-away page belongs to this page and deletes itself once its first load has ended.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    NavigationDecider m_decider;
    NewWindowHandler m_newWindowHandler;
};

#endif
