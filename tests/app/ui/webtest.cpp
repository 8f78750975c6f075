/*
 * Drives an embedded web view and its dialogs against an emulated server and records what comes
 * back. Most helpers start something asynchronous and then spin a nested event loop in waitUntil
 * until a recorded list or flag changes; the dialog drivers poll from 5 ms timers that fire in
 * those same loops. The emulator pointer has to be set before URLs, requests or tickets are asked
 * for. Log messages and statistics events go through plain callbacks without an object, so their
 * records are globals that the catcher and recorder objects fill and empty.
 */
#include "app/ui/webtest.h"

#include "core/qx_core_server.h"
#include "core/session/stored_session.h"
#include "main/dzel_helper.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <atomic>
#include <mutex>

namespace uitest {

namespace {

// Borrowed, not owned. emulator() dereferences it unchecked, so setEmulator must have run first
// and the process object must outlive every use.
const testsupport::EmulatorProcess* g_emulator = nullptr;

const QString BARRIER_METHOD = QStringLiteral("barrier");

// A standard mutex, not a QMutex: a QMutex waits inside Qt, where ThreadSanitizer does not see the order it
// gives, and the pools' threads log while the test reads.
std::mutex g_messagesMutex;
// Guarded by g_messagesMutex and shared by the whole process; it is emptied when a MessageCatcher
// goes.
std::vector<MessageCatcher::Message> g_messages;
// Atomic because catchMessage reads it on whichever thread logs, outside the mutex.
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

// Records the message, then passes it on to the handler that was installed before, so output still
// appears. The lock covers only the list: the mutex is not recursive, and no foreign code should
// run while it is held.
void catchMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(g_messagesMutex);
        g_messages.push_back({type, QString::fromUtf8(context.category), message});
    }
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, message);
}

// The statistics events recorded so far: the name, then "key=value" per pair.
std::vector<std::vector<QString>> g_events;

// The event is added before the size is taken, so the first token is 1, the second 2, and none is
// a null handle.
DcDataHandle* eventCreate()
{
    g_events.push_back({});
    // A token only: the recorder never reads through it.
    return reinterpret_cast<DcDataHandle*>(g_events.size());
}
// The handle is ignored and the pair goes to the newest event. One event must therefore be filled
// and sent before the next is created, or the pairs mix.
bool eventAdd(DcDataHandle*, const char16_t* key, const char16_t* value)
{
    g_events.back().push_back(QString::fromUtf16(key) + "=" + QString::fromUtf16(value));
    return true;
}
void eventSend(const char16_t*, const char16_t* name, DcDataHandle*, int64_t)
{
    // The name is only known on sending, so it is put in front of the pairs: "a=1" sent as "start"
    // becomes {"start", "a=1"}.
    g_events.back().insert(g_events.back().begin(), QString::fromUtf16(name));
}
// The recorded event stays in g_events for the test to read.
void eventClose(DcDataHandle*)
{}

// The first dialog of type Dialog among `widgets` that shows and that no driver has acted on yet, marked as acted on
// from now; null when there is none, or when one that an action left open for WAIT_MS has been rejected now and
// counted in `stuck` (which may have deleted widgets of the list).
template <typename Dialog> Dialog* nextToDrive(const QWidgetList& widgets, int* stuck)
{
    for (QWidget* widget : widgets) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // Marked before the caller acts, so that a later tick does not act on the same dialog
        // twice. A dialog marked earlier and still within its time is passed over, which lets one
        // opened on top of it be found.
        if (!dialog->property("driven").toBool()) {
            dialog->setProperty("driven", true);
            dialog->setProperty("since", QDateTime::currentMSecsSinceEpoch());
            return dialog;
        }
        // Both times are in milliseconds. The function returns right after reject() instead of
        // going on through a list of raw pointers; other dialogs get their turn on the next tick.
        if (dialog->property("since").toLongLong() + WAIT_MS < QDateTime::currentMSecsSinceEpoch()) {
            ++*stuck;
            dialog->reject();
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

const testsupport::EmulatorProcess& emulator()
{
    return *g_emulator;
}

void setEmulator(const testsupport::EmulatorProcess* emulator)
{
    g_emulator = emulator;
}

// Picks the values out of the JSON bodies that pages posted, in the order the emulator lists them.
// A body that is not a JSON object parses to an empty one, whose kind is the empty string, so it
// is dropped for any real kind.
std::vector<QJsonValue> pageReports(const std::string& role, const QString& kind)
{
    std::vector<QJsonValue> values;
    for (const auto& request : emulator().requests(role))
        if (request.method == "POST" && request.target == "/pages/report") {
            const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            if (report.value("kind").toString() == kind)
                values.push_back(report.value("value"));
        }
    return values;
}

QUrl pageUrl(const std::string& role, const std::string& page)
{
    return roleUrl(role, "/pages/" + page);
}

// The target is appended as it stands, with no separator added, which is why pageUrl starts its
// own with a slash.
QUrl roleUrl(const std::string& role, const std::string& target)
{
    return QUrl(QString::fromStdString(emulator().url(role) + target));
}

// Method and target must match exactly; a target that differs only by a query string is not
// counted.
size_t countRequests(const std::string& role, const std::string& method, const std::string& target)
{
    size_t count = 0;
    for (const auto& request : emulator().requests(role))
        if (request.method == method && request.target == target)
            ++count;
    return count;
}

// Runs a nested event loop on the calling thread and looks at the condition every 5 ms. Other
// timers and signals, the dialog drivers' among them, run meanwhile. The condition is evaluated
// again after it first held, so it must bear repeating.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // QTest::qWaitFor only looks at its condition once the event queue runs dry, which Chromium's steady
    // stream of events puts off for seconds.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // With the loop as context the shot is dropped once the loop is gone, so an early success
    // leaves no late quit behind.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(5);
    loop.exec();
    // Asked afresh, because the loop may have ended by the timeout.
    return condition();
}

// Returns the first status from index `from` on that is not Started, or -1 on timeout. With from =
// 2, a Started at index 2 is skipped and an end at index 3 is returned. The vector grows during
// the wait, so it is read by index and never through a kept iterator.
int waitForLoadEnd(const std::vector<QxWebViewLoadRequestPrivate>& states, size_t from)
{
    int status = -1;
    waitUntil([&] {
        for (size_t i = from; i < states.size(); ++i)
            if (states[i].status != QxWebViewLoadRequestPrivate::Started) {
                status = states[i].status;
                return true;
            }
        return false;
    });
    return status;
}

// Turns the asynchronous script call into a blocking one: the result signal is matched by id. Ids
// are not reused, so a late answer to a script that timed out is not taken for a later one's. On
// timeout the test is marked failed, but goes on with an invalid QVariant.
QVariant evaluateIn(QxWebView* view, const QString& script)
{
    static int nextScriptId = 1000;
    const int id = nextScriptId++;
    bool done = false;
    QVariant value;
    const QMetaObject::Connection connection =
        QObject::connect(view, &QxWebView::javaScriptResult, [&](int resultId, const QVariant& result, const QString&) {
            if (resultId == id) {
                value = result;
                done = true;
            }
        });
    view->runJavaScriptPrivate(script, id);
    const bool finished = waitUntil([&] { return done; });
    // The lambda holds references to locals of this call, so it must be disconnected before
    // returning, also after a timeout.
    QObject::disconnect(connection);
    EXPECT_TRUE(finished) << "no value for " << script.toStdString();
    return value;
}

std::string signInAda()
{
    return signIn("100001");
}

// Registers a ticket for the user with the emulator, logs in with its ssid and returns the sid of
// the resulting session, or an empty string when the login fails.
std::string signIn(const std::string& userId)
{
    const QJsonObject ticket =
        emulator().addTicket(QJsonObject{{"userids", QJsonArray{QString::fromStdString(userId)}}});
    QxCore::QxUserMgr* userMgr = QxCore::getCoreServerInstance()->getUserMgr();
    if (!userMgr->appLogin(ticket.value("ssid").toString()).data)
        return std::string();
    // Stored, as the next start would find it.
    userMgr->waitForStoredSession();
    nubokit::Session session;
    userMgr->getSession(&session);
    return session.getZorvSid();
}

// The stored session is removed last, after the wait, so that work on it still under way does not
// land after the removal.
void signOut()
{
    QxCore::QxUserMgr* userMgr = QxCore::getCoreServerInstance()->getUserMgr();
    userMgr->logout(true);
    userMgr->waitForStoredSession();
    StoredSession::instance().remove();
}

// A message box that blocks in exec() still processes timers, so this one can close it from
// inside. The text is kept first, then whileShown runs with the box still open, and done(0) ends
// it. The timer is a child of the catcher and stops with it.
MessageBoxCatcher::MessageBoxCatcher()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                texts.push_back(box->text());
                if (whileShown)
                    whileShown();
                box->done(0);
            }
        }
    });
    timer->start(5);
}

// The n-th dialog gets the n-th action; those beyond the list get Escape. With two actions, the
// third dialog is escaped.
PageDialogDriver::PageDialogDriver()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        // Inside their tabs, not windows of their own.
        QxPageDialog* dialog = nextToDrive<QxPageDialog>(QApplication::allWidgets(), &stuck);
        if (!dialog)
            return;
        // What the dialog shows is copied before the action runs, since the action may close and
        // delete it.
        Shown seen;
        seen.title = dialog->windowTitle();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("pageDialogMessage")))
            seen.message = label->text();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            seen.buttons << button->text();
        seen.offersToStop = dialog->findChild<QCheckBox*>() != nullptr;
        if (auto* edit = dialog->findChild<QLineEdit*>())
            seen.text = edit->text();
        seen.size = dialog->frameGeometry().size();
        shown.push_back(seen);
        const size_t index = shown.size() - 1;
        if (index < m_actions.size())
            m_actions[index](dialog);
        else
            type(dialog, Qt::Key_Escape);
    });
    timer->start(5);
}

// The key goes to the child that has the focus in the dialog, or to the dialog itself when none
// has. The dialog may be gone on return.
void PageDialogDriver::type(QxPageDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Mnemonics and the default button answer only in the active window.
    if (QApplication::activeWindow() != dialog->window())
        QApplication::setActiveWindow(dialog->window());
    QWidget* focus = dialog->focusWidget();
    QTest::keyClick(focus ? focus : dialog, key, modifiers);
}

// Alt+D may already close the dialog; the QPointer then turns null and Return is not sent to a
// deleted object.
PageDialogDriver::Action PageDialogDriver::stopAndAccept()
{
    return [](QxPageDialog* dialog) {
        const QPointer<QxPageDialog> alive(dialog);
        type(dialog, Qt::Key_D, Qt::AltModifier);
        if (alive)
            type(dialog, Qt::Key_Return);
    };
}

// Works like PageDialogDriver, but looks among the top-level windows, and rejects a chooser for
// which no action is left.
FileChooserDriver::FileChooserDriver()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        QFileDialog* chooser = nextToDrive<QFileDialog>(QApplication::topLevelWidgets(), &stuck);
        if (!chooser)
            return;
        shown.push_back(
            {chooser->windowTitle(), chooser->nameFilters(), chooser->windowModality(), chooser->parentWidget()});
        const size_t index = shown.size() - 1;
        if (index < m_actions.size())
            m_actions[index](chooser);
        else
            chooser->reject();
    });
    timer->start(5);
}

// Adds a file input to the page and opens it with a real mouse click, as Chromium wants a user
// gesture for a file chooser. `attributes` land inside a double-quoted script string, so their
// values need single quotes, as in accept='.txt'. The chosen names end up in window.chosenFiles,
// joined like "a.txt|b.txt".
void clickFileInput(QxWebView* view, const QString& attributes)
{
    // A page still loading may have no body yet, or replace it.
    ASSERT_TRUE(waitUntil([&] { return evaluateIn(view, "document.readyState").toString() == "complete"; }));
    evaluateIn(view,
               QStringLiteral("(function () { var input = document.createElement('div');"
                              " input.innerHTML = \"<input type='file' %1>\"; input = input.firstChild;"
                              " input.id = 'test-file'; input.style = 'position: fixed; left: 0; top: 0;"
                              " width: 200px; height: 40px; z-index: 99999';"
                              " input.onchange = function () { window.chosenFiles ="
                              " Array.from(input.files).map(function (f) { return f.name; }).join('|'); };"
                              " document.body.appendChild(input); return 0; })()")
                   .arg(attributes));
    clickElement(view, QStringLiteral("document.getElementById('test-file')"));
}

// `element` is a script expression evaluated in the top document. A 200 by 40 element at the
// corner of a frame that sits at (30, 50) gives (100, 20), then (130, 70) once the frame's offset
// is added. The loop ends at the top window, which has no frameElement.
void clickElement(QxWebView* view, const QString& element)
{
    // The element's middle in the view, through the frames it sits in.
    const QVariantList point =
        evaluateIn(view,
                   QStringLiteral("(function (e) { var r = e.getBoundingClientRect(), x = r.left + r.width / 2,"
                                  " y = r.top + r.height / 2, w = e.ownerDocument.defaultView;"
                                  " while (w.frameElement) { var f = w.frameElement.getBoundingClientRect();"
                                  " x += f.left; y += f.top; w = w.parent; } return [x, y]; })(%1)")
                       .arg(element))
            .toList();
    // A script that failed gives an empty list, so this stops before the points are indexed.
    ASSERT_EQ(2, point.size()) << element.toStdString();
    const QPoint at(qRound(point[0].toDouble()), qRound(point[1].toDouble()));
    QWebEngineView* engineView = view->findChild<QWebEngineView*>();
    ASSERT_NE(nullptr, engineView);
    // Chromium takes input from the widget that renders the page.
    QWidget* target = engineView->focusProxy() ? engineView->focusProxy() : engineView;
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}

// The click goes to the native window, so Qt itself finds the widget under the point, unlike
// clickElement, which hands the event to a chosen widget. The window must have been shown, or it
// has no handle yet.
void clickThroughTheWindow(QWidget* widget, const QPoint& at)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, at));
}

// Links fill a grid of four columns and eight rows: n = 5 lands at left 130, top 44. From n = 32
// on, places repeat, with the newer link on top. The url sits in a single-quoted script string and
// must not contain such a quote.
void clickNewWindowLink(QxWebView* view, const QString& url)
{
    // A link of its own for each click, each in its own place: the click reaches the page after the next script
    // may have run, and must still meet the link it was meant for.
    const int index = evaluateIn(view,
                                 QStringLiteral("(function () { var n = window.testNewWindowLinks || 0;"
                                                " window.testNewWindowLinks = n + 1;"
                                                " var a = document.createElement('a'); a.id = 'test-window-' + n;"
                                                " a.target = '_blank'; a.href = '%1'; a.textContent = 'window ' + n;"
                                                " a.style = 'position: fixed; left: ' + (n % 4) * 130 + 'px; top: ' +"
                                                " Math.floor(n / 4) % 8 * 44 + 'px; width: 120px; height: 40px;"
                                                " display: block; z-index: 99999; background: white';"
                                                " document.body.appendChild(a); return n; })()")
                                     .arg(url))
                          .toInt();
    clickElement(view, QStringLiteral("document.getElementById('test-window-%1')").arg(index));
}

// URL handlers are process-wide and the catcher's "open" is called by name, so the catcher must
// outlive this object. The destructor unsets the handlers; it does not bring back earlier ones.
ScopedUrlHandlers::ScopedUrlHandlers(UrlCatcher& catcher, const QStringList& schemes) : m_schemes(schemes)
{
    for (const QString& scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
}

ScopedUrlHandlers::~ScopedUrlHandlers()
{
    for (const QString& scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// The view is a child of the window, which owns it. No layout manages it, so it is sized by hand.
// The recorders are in place before a test loads its first page.
void WebViewTest::SetUp()
{
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    view = QxWebView::createQxWebView(window.get());
    view->resize(window->size());
    window->show();
    QObject::connect(view, &QxWebView::loadingChanged,
                     [this](const QxWebViewLoadRequestPrivate& state) { loadStates.push_back(state); });
    recordCalls(BARRIER_METHOD);
}

// Deletes the view with its window, while loadStates and calls, which its callbacks write to,
// still exist. `view` must not be used afterwards.
void WebViewTest::TearDown()
{
    window.reset();
}

// Call it before the page sends the method; calls made earlier are not in the record.
void WebViewTest::recordCalls(const QString& method)
{
    view->addJsHandler(method, [this, method](const QJsonObject& request) { calls[method].push_back(request); });
}

// `count` is the total since recording began, not the number of new calls. A method that was never
// recorded just runs into the timeout.
bool WebViewTest::waitForCalls(const QString& method, size_t count)
{
    return waitUntil([&] { return calls[method].size() >= count; });
}

int WebViewTest::load(const QUrl& url)
{
    // Taken before setUrl, so that the end of an earlier load is not mistaken for this one's.
    const size_t before = loadStates.size();
    view->setUrl(url);
    return waitForLoadEnd(loadStates, before);
}

QVariant WebViewTest::evaluate(const QString& script)
{
    return evaluateIn(view, script);
}

// Has the page send one more call and waits for it. Relying on calls arriving in the order sent, a
// test can then tell that an expected call is truly absent, not just late. The page must define
// send(). The id -1 never matches one of evaluateIn's.
void WebViewTest::sendBarrier()
{
    const size_t count = ++m_barriers;
    view->runJavaScriptPrivate(QStringLiteral("send({method: '%1'})").arg(BARRIER_METHOD), -1);
    ASSERT_TRUE(waitForCalls(BARRIER_METHOD, count));
}

std::vector<int> WebViewTest::statuses() const
{
    std::vector<int> list;
    for (const auto& state : loadStates)
        list.push_back(state.status);
    return list;
}

// Only one may live at a time: a second would save catchMessage as its own previous handler, which
// would then call itself without end.
MessageCatcher::MessageCatcher()
{
    g_previousHandler = qInstallMessageHandler(catchMessage);
}

MessageCatcher::~MessageCatcher()
{
    // The old handler goes back first, so that later messages do not land in the list emptied
    // below.
    qInstallMessageHandler(g_previousHandler.load());
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages.clear();
}

int MessageCatcher::count(const QStringList& parts) const
{
    return static_cast<int>(messages(parts).size());
}

// A message matches when its text contains all the parts, in any order and case-sensitively; an
// empty list matches every message. Copies are returned, so the caller reads them without the
// lock.
std::vector<MessageCatcher::Message> MessageCatcher::messages(const QStringList& parts) const
{
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    std::vector<Message> found;
    for (const Message& message : g_messages) {
        bool all = true;
        for (const QString& part : parts)
            all = all && message.text.contains(part);
        if (all)
            found.push_back(message);
    }
    return found;
}

// Points the statistics functions at the recording ones, so events must be sent while this object
// lives. The destructor leaves the pointers null.
StatisticsRecorder::StatisticsRecorder()
{
    g_events.clear();
    pFunc_Dc_CreateDataHandle = eventCreate;
    pFunc_Dc_AddKeyValue = eventAdd;
    pFunc_Dc_SendInfoc = eventSend;
    pFunc_Dc_CloseDataHandle = eventClose;
}

StatisticsRecorder::~StatisticsRecorder()
{
    pFunc_Dc_CreateDataHandle = nullptr;
    pFunc_Dc_AddKeyValue = nullptr;
    pFunc_Dc_SendInfoc = nullptr;
    pFunc_Dc_CloseDataHandle = nullptr;
    g_events.clear();
}

// The name is in front only once an event was sent; one created but left empty has no first entry,
// hence the check.
std::vector<std::vector<QString>> StatisticsRecorder::eventsNamed(const QString& name) const
{
    std::vector<std::vector<QString>> found;
    for (const auto& event : g_events)
        if (!event.empty() && event[0] == name)
            found.push_back(event);
    return found;
}

} // namespace uitest
