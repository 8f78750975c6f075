#ifndef TESTS_APP_UI_WEBTEST_H
#define TESTS_APP_UI_WEBTEST_H

// Helpers of the GUI tests: the program's emulator, and a fixture with a shown web view that waits for loads,
// script values and bridge calls with bounded waits, never fixed sleeps.

#include "support/emulator.h"
#include "ui/webview/qx_page_dialog.h"
#include "ui/webview/qx_webview.h"

#include <QFileDialog>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Generous: only a broken build waits this long.
const int WAIT_MS = 30000;

// The emulator that main() started for the whole program.
const testsupport::EmulatorProcess& emulator();
void setEmulator(const testsupport::EmulatorProcess* emulator);

// A page of the emulator's test pages, on a role's origin: "https://<role host>:<port>/pages/<page>".
QUrl pageUrl(const std::string& role, const std::string& page);
// A role's URL followed by `target`.
QUrl roleUrl(const std::string& role, const std::string& target);

// The requests of `role` that the emulator recorded with exactly this method and target.
size_t countRequests(const std::string& role, const std::string& method, const std::string& target);

// Processes events until `condition` holds; false when the bound passed first.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = WAIT_MS);

// Waits until `states` (a view's load states, as they arrive) holds an end after index `from`: that end's status
// (2 finished, 3 failed), or -1.
int waitForLoadEnd(const std::vector<QxWebViewLoadRequestPrivate>& states, size_t from);

// What pages of `role` reported of one kind, in arrival order ({"kind", "value"} posted to "/pages/report").
std::vector<QJsonValue> pageReports(const std::string& role, const QString& kind);

// Runs `script` in `view`'s page and waits for its value (a test failure when none comes).
QVariant evaluateIn(QxWebView* view, const QString& script);

// Clicks, as a user does, the middle of the element that the script expression `element` names (in the page or
// in a frame of the page's own origin): a real mouse press and release on the view, which Chromium counts as a
// user's gesture, unlike a script's click(). The view must be shown.
void clickElement(QxWebView* view, const QString& element);
// Clicks `widget` at `at` through the window system, as the user's click comes: a window that a modal dialog
// blocks takes none.
void clickThroughTheWindow(QWidget* widget, const QPoint& at);
// Puts a link to `url` with target "_blank" over the top left of the page and clicks it: the page asks for a new
// window as a user's click makes it do.
void clickNewWindowLink(QxWebView* view, const QString& url);

// Signs a user of the fixture in through the application's user manager with a fresh ticket (blocking): the
// new session id, stored by then, or "" when the sign-in failed. Ada is 100001; Dee (100004) has no picture.
std::string signIn(const std::string& userId);
std::string signInAda();
// Signs out without telling the server, and forgets any stored session once its removal has run.
void signOut();

// Closes each message box that shows while it lives, keeping its text: a box run modally would otherwise hold
// the test in its exec().
class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    MessageBoxCatcher();
    std::vector<QString> texts;
    // Runs once a box shows, before it is closed.
    std::function<void()> whileShown;
};

// Answers each page dialog (QxPageDialog) that shows while it lives (inside its tab: one whose tab is out of sight
// waits), from inside the dialog's own event loop: with the next action queued, else with Escape. Keeps what each
// dialog showed. A dialog that an action left open for WAIT_MS is rejected, and counted as stuck.
class PageDialogDriver : public QObject {
    Q_OBJECT
public:
    struct Shown {
        QString title;
        QString message;
        QStringList buttons;
        bool offersToStop = false;
        QString text; // the prompt's line edit, as the dialog came
        QSize size;
    };
    using Action = std::function<void(QxPageDialog* dialog)>;

    PageDialogDriver();
    // For the dialogs to come, in order.
    void then(const Action& action) { m_actions.push_back(action); }
    // Types keys into the dialog as a user does: the dialog's window is the active one, the keys go to its focus.
    static void type(QxPageDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // An action that types "Alt+D, Return".
    static Action stopAndAccept();

    std::vector<Shown> shown;
    int stuck = 0;

private:
    std::vector<Action> m_actions;
};

// Acts on each file chooser (a QFileDialog window) that shows while it lives, from inside the chooser's own event
// loop: with the next action queued, else by cancelling it. Keeps what each showed. A chooser that an action
// left open for WAIT_MS is rejected, and counted as stuck.
class FileChooserDriver : public QObject {
    Q_OBJECT
public:
    struct Shown {
        QString title;
        QStringList filters;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* parent = nullptr;
    };
    using Action = std::function<void(QFileDialog* chooser)>;

    FileChooserDriver();
    void then(const Action& action) { m_actions.push_back(action); }

    std::vector<Shown> shown;
    int stuck = 0;

private:
    std::vector<Action> m_actions;
};

// Puts a file input with `attributes` (such as "accept='.txt'") over the top left of the page, once the page has
// loaded, and clicks it as a user does, so that the page asks for its file chooser. The names of the files the input then holds are in the
// page's window.chosenFiles, joined by "|", once its change event has come.
void clickFileInput(QxWebView* view, const QString& attributes);

// Keeps the text of every Qt message written while it lives, from any thread; each still goes on to the handler
// that was there before. One at a time.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };

    // How many messages so far hold every one of `parts`.
    int count(const QStringList& parts) const;
    // The messages so far that hold every one of `parts`, in order.
    std::vector<Message> messages(const QStringList& parts) const;
};

// Stands in for the statistics library while it lives: it binds the bridge's posting functions to a recorder,
// so that each event posted on the GUI thread is kept as its name followed by "key=value" per pair; it unbinds
// them at the end. One at a time.
class StatisticsRecorder {
public:
    StatisticsRecorder();
    ~StatisticsRecorder();
    StatisticsRecorder(const StatisticsRecorder&) = delete;
    StatisticsRecorder& operator=(const StatisticsRecorder&) = delete;

    // The events named `name`, in posting order.
    std::vector<std::vector<QString>> eventsNamed(const QString& name) const;
};

// Stands in for the system browser: QDesktopServices hands it what it would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// Makes `catcher` the desktop's opener of the schemes given, for its scope.
class ScopedUrlHandlers {
public:
    ScopedUrlHandlers(UrlCatcher& catcher, const QStringList& schemes);
    ~ScopedUrlHandlers();
    ScopedUrlHandlers(const ScopedUrlHandlers&) = delete;
    ScopedUrlHandlers& operator=(const ScopedUrlHandlers&) = delete;

private:
    QStringList m_schemes;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a handler that keeps every request of `method` in calls[method].
    void recordCalls(const QString& method);
    bool waitForCalls(const QString& method, size_t count = 1);
    // Loads `url` and waits for the end of the load; the end's status (2 finished, 3 failed), or -1.
    int load(const QUrl& url);
    // Runs `script` in the page and waits for its value.
    QVariant evaluate(const QString& script);
    // Calls the page's send(<object>) (pages/bridge.html), which posts a page request for `method`, and waits
    // until its handler has it: every message posted before it has been dispatched or dropped by then.
    void sendBarrier();
    // Statuses reported through loadingChanged, in order.
    std::vector<int> statuses() const;

    std::unique_ptr<QWidget> window;
    QxWebView* view = nullptr;
    std::vector<QxWebViewLoadRequestPrivate> loadStates;
    std::map<QString, std::vector<QJsonObject>> calls;

private:
    int m_barriers = 0;
};

} // namespace uitest

#endif
