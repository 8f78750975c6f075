#include "ui/webview/qx_webengine_page.h"

#include "ui/webview/js_bridge_message.h"
#include "ui/webview/qx_file_chooser.h"
#include "ui/widgets/modal_dialogs.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QTimer>
#include <QWebEngineScript>

#include <utility>

namespace {

// Stands in for the window a page asked for. Qt asks it about the window's first navigation, which names the
// URL; that navigation is refused, and the window has done its part. Qt never asks about about:blank, and an empty
// URL names nothing: such a window stays with its opener, which may script it, until the opener ends it.
class NewWindowCatcher : public QxPageBase {
public:
    // `done` asks the opener to end this window, later; `gone` learns the renderer process this window had,
    // as it goes.
    NewWindowCatcher(QWebEngineProfile* profile, QxWebEnginePage::NewWindowHandler handler,
                     std::function<void(QWebEnginePage*)> done, std::function<void(qint64)> gone, QObject* parent)
        : QxPageBase(profile, parent), m_handler(std::move(handler)), m_done(std::move(done)), m_gone(std::move(gone))
    {
        connect(this, &QWebEnginePage::windowCloseRequested, this, &NewWindowCatcher::end);
    }

    ~NewWindowCatcher() override { m_gone(renderProcessPid()); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_asked) {
            m_asked = true;
            const QString text = url.toString(QUrl::FullyEncoded);
            if (m_handler && !text.isEmpty() && text.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0)
                m_handler(url);
            end();
        }
        return false;
    }

    // Nobody sees this page, so its dialogs are answered at once: Qt's own would show, one after another, and
    // this page may go under them.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    // Not from inside the engine's call.
    void end()
    {
        QTimer::singleShot(0, this, [this] { m_done(this); });
    }

    QxWebEnginePage::NewWindowHandler m_handler;
    std::function<void(QWebEnginePage*)> m_done;
    std::function<void(qint64)> m_gone;
    bool m_asked = false;
};

// Qt asks the leave-page question as a confirm with this text of its own. A page's own confirm in these very
// words is taken for it: the user sees the leave-page question, and the page gets "leave" (true) while its
// dialogs are stopped, which it could as well have answered itself.
bool isLeavePageQuestion(const QString& message)
{
    return message ==
        QCoreApplication::translate(
               "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// The engine hands a page's texts over HTML-escaped, for a message box that might read them as rich text; the
// dialog shows plain text.
QString unescaped(QString text)
{
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

} // namespace

QxWebEnginePage::QxWebEnginePage(QWebEngineProfile* profile, QObject* parent) : QxPageBase(profile, parent)
{
    connect(this, &QWebEnginePage::urlChanged, this, &QxWebEnginePage::onUrlChanged);
}

bool QxWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    return m_decider && m_decider(url, isMainFrame);
}

QWebEnginePage* QxWebEnginePage::createWindow(WebWindowType)
{
    m_openedWindows.removeAll(nullptr);
    while (m_openedWindows.size() >= MAX_OPENED_WINDOWS)
        endOpenedWindow(m_openedWindows.front());
    const QPointer<QxWebEnginePage> self(this);
    auto* window = new NewWindowCatcher(
        profile(), m_newWindowHandler,
        [self](QWebEnginePage* done) {
            if (self)
                self->endOpenedWindow(done);
        },
        [self](qint64 renderer) {
            // Null while this page goes itself: the view that removes it ends the renderer.
            if (self && renderer > 0 && renderer == self->renderProcessPid())
                self->endRendererUnlessItAnswers();
        },
        this);
    // Nothing that went with the renderer can call into the window any more.
    connect(window, &QWebEnginePage::renderProcessTerminated, window, &QObject::deleteLater);
    m_openedWindows.append(window);
    return window;
}

void QxWebEnginePage::endOpenedWindow(QWebEnginePage* window)
{
    if (!m_openedWindows.removeOne(window))
        return;
    // The window's renderer has run this only when no script of that process is running; the window goes then,
    // before a script can start that holds it.
    const QPointer<QWebEnginePage> going(window);
    window->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [going](const QVariant&) {
        if (going)
            going->deleteLater();
    });
}

void QxWebEnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    runDialog(QxPageDialog::Alert, securityOrigin, msg, QString(), nullptr);
}

bool QxWebEnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    const QxPageDialog::Kind kind = isLeavePageQuestion(msg) ? QxPageDialog::LeavePage : QxPageDialog::Confirm;
    return runDialog(kind, securityOrigin, msg, QString(), nullptr);
}

bool QxWebEnginePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                       QString* result)
{
    return runDialog(QxPageDialog::Prompt, securityOrigin, msg, defaultValue, result);
}

bool QxWebEnginePage::runDialog(QxPageDialog::Kind kind, const QUrl& securityOrigin, const QString& message,
                                const QString& defaultText, QString* text)
{
    // Never refusing to leave then, so that no page can keep its tab.
    if (m_dialogsStopped || ModalDialogs::isClosing(this))
        return kind == QxPageDialog::LeavePage;
    // The engine may name no origin for the leave-page question: it is the page's.
    const QUrl asking = securityOrigin.isEmpty() ? url() : securityOrigin;
    // Its host deletes it should the host go regardless.
    const QPointer<QxPageDialog> dialog =
        new QxPageDialog(kind, QxPageDialog::titleFor(asking), unescaped(message), unescaped(defaultText),
                         ++m_dialogsShown > 1, m_dialogHost ? m_dialogHost() : view());
    const bool accepted = ModalDialogs::exec(dialog, this) == QDialog::Accepted;
    if (!dialog)
        return kind == QxPageDialog::LeavePage;
    if (dialog->stopsFurtherDialogs()) {
        m_dialogsStopped = true;
        m_stoppedOrigin = JsBridgeMessage::originOf(url());
        m_userInputSinceStop = false;
        watchUserInput();
    }
    if (accepted && text)
        *text = dialog->text();
    delete dialog;
    return accepted;
}

QStringList QxWebEnginePage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                         const QStringList& acceptedMimeTypes)
{
    if (ModalDialogs::isClosing(this))
        return QStringList();
    return QxFileChooser::choose(view(), this, mode, oldFiles, acceptedMimeTypes);
}

void QxWebEnginePage::onUrlChanged(const QUrl& url)
{
    if (m_dialogsStopped && m_userInputSinceStop && JsBridgeMessage::originOf(url) != m_stoppedOrigin)
        m_dialogsStopped = false;
}

void QxWebEnginePage::watchUserInput()
{
    QWidget* shown = view();
    if (m_watchingUserInput || !shown)
        return;
    m_watchingUserInput = true;
    // The engine renders the page in a child of the view, which it replaces at times: each new child is watched
    // as it comes.
    shown->installEventFilter(this);
    for (QObject* child : shown->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
}

bool QxWebEnginePage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == view()) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        // Not the inspector's window, a child of the view too.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && !widget->isWindow())
            m_userInputSinceStop = true;
        break;
    default:
        break;
    }
    return QWebEnginePage::eventFilter(watched, event);
}
