#include "ui/webview/qx_webengine_page.h"

namespace {

// Stands in for the window a page asked for. Qt asks it about the window's first navigation, which names the
// URL; that navigation is refused. Qt never asks about about:blank, and an empty URL names nothing: such a
// window just ends when its first load does.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QxWebEnginePage::NewWindowHandler handler, QObject* parent)
        : QWebEnginePage(profile, parent), m_handler(std::move(handler))
    {
        connect(this, &QWebEnginePage::loadFinished, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_asked) {
            m_asked = true;
            const QString text = url.toString(QUrl::FullyEncoded);
            if (m_handler && !text.isEmpty() && text.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0)
                m_handler(url);
        }
        return false;
    }

private:
    QxWebEnginePage::NewWindowHandler m_handler;
    bool m_asked = false;
};

} // namespace

QxWebEnginePage::QxWebEnginePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{}

bool QxWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    return m_decider && m_decider(url, isMainFrame);
}

QWebEnginePage* QxWebEnginePage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), m_newWindowHandler, this);
}
