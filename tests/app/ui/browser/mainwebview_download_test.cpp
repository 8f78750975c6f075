// Downloads asked for by the drive page in the home tab: the folder dialog, the files landing there, the
// states that reach the page's download listener, and the page's cancels. Signed in as ada; the bytes come
// from the emulator's cloud files.

#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"
#include "core/download/qx_download.h"
#include "core/qx_core_server.h"
#include "ui/browser/mainwebview.h"
#include "ui/webview/qx_webview.h"
#include "utils/deployment.h"
#include "support/shell.h"
#include "support/tempdir.h"
#include "app/ui/webtest.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>

using namespace uitest;

namespace {

// What one pushed state says of one page element.
struct PageState {
    // The name of the snapshot array that held the element: "queued", "failed" or "success".
    QString array;
    QJsonObject element;
};

// Gives each test a signed-in user, a visible window with the drive page loaded in a home tab, and
// a folder to download into. The helpers act as the page by running scripts in it, and read back
// what its listener recorded, so the checks see the states as the page got them.
class MainWebViewDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        ASSERT_FALSE(signInAda().empty());
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        home = openTab(QString::fromStdString(Deployment::driveHome()));
    }
    void TearDown() override
    {
        // The window owns the tabs, so they are gone before the user is signed out.
        window.reset();
        signOut();
    }

    MainWebView* openTab(const QString& url)
    {
        auto* tab = new MainWebView(true, QStringLiteral("sid-of-the-tab"), window.get());
        tab->resize(window->size());
        tab->show();
        // On the heap because the view may report loads long after this function has returned. A
        // QWidget deletes its children before `destroyed` is emitted, so the view can no longer
        // push into the vector when it is freed.
        auto* states = new std::vector<QxWebViewLoadRequestPrivate>();
        QObject::connect(tab, &QObject::destroyed, [states] { delete states; });
        QObject::connect(viewOf(tab), &QxWebView::loadingChanged,
                         [states](const QxWebViewLoadRequestPrivate& state) { states->push_back(state); });
        tab->setUrl(url);
        // 2 is the end of a load that succeeded.
        EXPECT_EQ(2, waitForLoadEnd(*states, 0));
        // The listener is registered once the page's scripts have run.
        EXPECT_TRUE(waitUntil([&] { return evaluateIn(viewOf(tab), "document.readyState").toString() == "complete"; }));
        return tab;
    }
    static QxWebView* viewOf(MainWebView* tab) { return tab->findChild<QxWebView*>(); }

    // The page asks for `elements` (a script array).
    void pageDownloads(const QString& elements, MainWebView* tab = nullptr)
    {
        // `elements` is pasted in as script source, not as a string. The closing 0 makes the
        // script's value a plain number, whatever the call returns.
        evaluateIn(viewOf(tab ? tab : home), "ostrelDrive.download(" + elements + "); 0");
    }
    void pageCancels(const QString& elements) { evaluateIn(viewOf(home), "ostrelDrive.cancel(" + elements + "); 0"); }

    std::vector<QFileDialog*> dialogs() const
    {
        // A dialog that has been closed but still exists as a child of the tab is not counted.
        std::vector<QFileDialog*> shown;
        for (QFileDialog* dialog : home->findChildren<QFileDialog*>())
            if (dialog->isVisible())
                shown.push_back(dialog);
        return shown;
    }
    // Waits for the tab's folder dialog and accepts `path` in it.
    void acceptFolder(const std::string& path)
    {
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return !dialogs().empty(); }));
        QFileDialog* dialog = dialogs().front();
        dialog->setDirectory(QString::fromStdString(path));
        // QFileDialog::accept is protected, so it is called by name through the meta object.
        QMetaObject::invokeMethod(dialog, "accept");
        // Once this wait is over, the next wait for a dialog cannot pick up the old one.
        EXPECT_TRUE(waitUntil([&] { return dialogs().empty(); }));
    }

    // The state texts the page's listener received, in order.
    static QStringList stateTexts(MainWebView* tab)
    {
        // There are two layers of JSON: the outer array is made here to carry the list across, and
        // each string in it is itself the JSON text of one snapshot, which statesOf parses.
        const QString texts = evaluateIn(viewOf(tab), "JSON.stringify(ostrelDrive.downloadStates)").toString();
        return QJsonDocument::fromJson(texts.toUtf8()).toVariant().toStringList();
    }
    // What the pushed states said of the element with `id`, in order.
    static std::vector<PageState> statesOf(MainWebView* tab, const QString& id)
    {
        std::vector<PageState> found;
        for (const QString& text : stateTexts(tab)) {
            // A snapshot can hold several elements, so one text may add nothing for this id. Ids
            // are compared as strings, which lets a numeric id in the page's element match too.
            const QJsonObject snapshot = QJsonDocument::fromJson(text.toUtf8()).object();
            for (const QString array : {"queued", "failed", "success"})
                for (const QJsonValue& element : snapshot.value(array).toArray())
                    if (element["from"]["id"].toVariant().toString() == id)
                        found.push_back({array, element.toObject()});
        }
        return found;
    }
    // Waits until the page heard the end of the element with `id`.
    PageState endOf(const QString& id, MainWebView* tab = nullptr)
    {
        // Takes the first state outside "queued" since the page was loaded. For an id that is
        // downloaded a second time it would answer with the earlier end. On a timeout the
        // expectation fails and the state returned is empty.
        PageState end;
        EXPECT_TRUE(waitUntil([&] {
            for (const PageState& state : statesOf(tab ? tab : home, id))
                if (state.array != "queued") {
                    end = state;
                    return true;
                }
            return false;
        })) << id.toStdString();
        return end;
    }

    // A cloud file of the emulator with random bytes; answers the control reply ("sha1", "size").
    static QJsonObject cloudFile(const QString& id, const QByteArray& bytes, const QString& historyId = QString())
    {
        QJsonObject file{
            {"fileid", id}, {"groupid", "g-1"}, {"store", "sx3"}, {"bytesBase64", QString(bytes.toBase64())}};
        // The member is left out entirely when there is no history id, so one file id can be
        // stored plain and again as a version.
        if (!historyId.isEmpty())
            file["historyid"] = historyId;
        return emulator().addCloudFile(file);
    }

    std::unique_ptr<QWidget> window;
    // Owned by `window`.
    MainWebView* home = nullptr;
    testsupport::TempDir folder;
};

TEST_F(MainWebViewDownloadTest, OneDialogForTheFilesTheFileLandsThereAndThePageFollowsIt)
{
    // Folders alone open no dialog.
    pageDownloads("[{id: 'd-1', ftype: 'folder', fname: 'Plans'}]");
    // One more round trip through the page gives the request time to open a dialog before the
    // check that none is there.
    evaluateIn(viewOf(home), "0");
    EXPECT_TRUE(dialogs().empty());

    // 3 * 1024 * 1024 is 3145728, the `fsize` that the page gives below.
    const QByteArray bytes(3 * 1024 * 1024, 'k');
    const QJsonObject stored = cloudFile("p-1", bytes);
    pageDownloads("[{id: 'p-1', groupid: 'g-1', fname: 'plan.txt', fsize: 3145728, ftype: 'file', extra: [1, 2]}, "
                  "{id: 'd-1', ftype: 'folder', fname: 'Plans'}]");
    ASSERT_TRUE(waitUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(1u, dialogs().size());
    EXPECT_EQ(QString::fromUtf8("下载到"), dialogs().front()->windowTitle());
    acceptFolder(folder.path());

    const PageState end = endOf("p-1");
    EXPECT_EQ("success", end.array.toStdString());
    EXPECT_TRUE(end.element["complete"].toBool());
    // The page's own element comes back whole.
    EXPECT_EQ(QJsonObject({{"id", "p-1"},
                           {"groupid", "g-1"},
                           {"fname", "plan.txt"},
                           {"fsize", 3145728},
                           {"ftype", "file"},
                           {"extra", QJsonArray{1, 2}}}),
              end.element["from"].toObject());
    const std::string target = folder.file("plan.txt");
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(QByteArray::fromStdString(testsupport::readFile(target)) == bytes);
    // sha1sum prints 40 hex digits and then the file name; only the digits are compared.
    EXPECT_EQ(stored["sha1"].toString().toStdString(),
              testsupport::runShell("sha1sum " + testsupport::shellQuote(target)).output.substr(0, 40));
    // While the file is queued its percentage may repeat but never fall; the loop stops at the
    // first state that is an end.
    int percent = 0;
    for (const PageState& state : statesOf(home, "p-1")) {
        if (state.array != "queued")
            break;
        EXPECT_GE(state.element["percent"].toInt(), percent);
        percent = state.element["percent"].toInt();
    }
    EXPECT_EQ(folder.path(), PreferenceHelper::getValue(PreferenceConst::PREFKEY_LAST_FILE_DLG_DOWNLOAD_ROOT_PATH, ""));

    // The next dialog opens in that folder; a version by its history id, and the end of p-1 is gone.
    const QByteArray seventh(1000, '7');
    // The same file id with other bytes: receiving these proves that the history id chose the
    // content. The page passes it as the number 7, the emulator holds it as the string "7".
    cloudFile("p-1", seventh, "7");
    const QString versions = QString::fromStdString(folder.file("versions"));
    QDir().mkpath(versions);
    pageDownloads("[{id: 'p-1', groupid: 'g-1', fname: 'plan-v7.txt', ftype: 'file', historyid: 7}]");
    ASSERT_TRUE(waitUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(QString::fromStdString(folder.path()), dialogs().front()->directory().absolutePath());
    // Counted before the folder is accepted, so that every state of the second download lies
    // beyond this index.
    const int before = stateTexts(home).size();
    acceptFolder(versions.toStdString());
    // The success of the first download is still in the list, so "success" alone would hold at
    // once; the count must have grown as well. endOf would return that first success for the same
    // reason.
    ASSERT_TRUE(
        waitUntil([&] { return statesOf(home, "p-1").back().array == "success" && stateTexts(home).size() > before; }));
    EXPECT_TRUE(QByteArray::fromStdString(testsupport::readFile((versions + "/plan-v7.txt").toStdString())) == seventh);
    // "plan-v7.txt" does not contain "plan.txt", so a hit can only come from the first download.
    for (const QString& text : stateTexts(home).mid(before))
        EXPECT_FALSE(text.contains(QStringLiteral("plan.txt"))) << text.toStdString();
}

TEST_F(MainWebViewDownloadTest, NamesAreLeavesBadNamesComeBackAsFailuresAndSizesStayWhole)
{
    const QByteArray bytes(100, 'x');
    cloudFile("n-1", bytes);
    cloudFile("n-5", bytes);
    // '../x' must land as "x" inside the folder. 3000000000 is above 2147483647, so a size
    // squeezed into a signed 32-bit integer would come back changed; it is the page's figure, not
    // the 100 bytes stored. The doubled backslash leaves the escape for the script to decode into
    // the control character.
    pageDownloads("[{id: 'n-1', groupid: 'g-1', fname: '../x', fsize: 3000000000, ftype: 'sharefile'}, "
                  "{id: 'n-2', fname: '', ftype: 'file'}, {id: 'n-3', fname: '..', ftype: 'file'}, "
                  "{id: 'n-4', fname: ' . .. ', ftype: 'file'}, {id: 'n-5', groupid: 'g-1', fname: 'a\\u0001b', "
                  "ftype: 'file'}]");
    acceptFolder(folder.path());
    const PageState end = endOf("n-1");
    EXPECT_EQ("success", end.array.toStdString());
    EXPECT_EQ(3000000000.0, end.element["size"].toDouble());
    EXPECT_TRUE(QByteArray::fromStdString(testsupport::readFile(folder.file("x"))) == bytes);
    // A control character is no reason to refuse a name: it becomes "_".
    EXPECT_EQ("success", endOf("n-5").array.toStdString());
    EXPECT_TRUE(QByteArray::fromStdString(testsupport::readFile(folder.file("a_b"))) == bytes);
    for (const char* id : {"n-2", "n-3", "n-4"}) {
        SCOPED_TRACE(id);
        // Exactly one state means that a refused name was never reported as queued first.
        const std::vector<PageState> states = statesOf(home, id);
        ASSERT_EQ(1u, states.size());
        EXPECT_EQ("failed", states[0].array.toStdString());
        EXPECT_EQ("invalidFileName", states[0].element["result"].toString().toStdString());
    }
    // Listing the whole folder also shows that the refused names left no files behind. QDir sorts
    // by name, hence "a_b" before "x".
    EXPECT_EQ((QStringList{"a_b", "x"}), QDir(QString::fromStdString(folder.path())).entryList(QDir::Files));
}

TEST_F(MainWebViewDownloadTest, ThePageCancelsByFolderAndEveryTabWithAListenerHearsIt)
{
    // Both extra tabs load the drive page and ask for no download; only the query tells them
    // apart.
    MainWebView* listening = openTab(QString::fromStdString(Deployment::driveHome()) + "?other");
    MainWebView* deaf = openTab(QString::fromStdString(Deployment::driveHome()) + "?nolistener");
    cloudFile("s-1", QByteArray(5000, 's'));
    testsupport::FaultRule slow = testsupport::faultRule("sx3", "/", "delay");
    slow.prefix = true;
    // A minute's delay keeps the transfer unfinished, so that the cancel meets a running download.
    slow.delayMs = 60000;
    emulator().addFault(slow);

    pageDownloads("[{id: 's-1', groupid: 'g-1', fname: 'slow.bin', ftype: 'file'}]");
    acceptFolder(folder.path());
    // Cancelling before the store has been asked would test a download that had not started.
    ASSERT_TRUE(waitUntil([] { return !emulator().requests("sx3").empty(); }));
    const QString saveDir = QDir::toNativeSeparators(QString::fromStdString(folder.path())) + "/";
    // The unknown id comes first: it must not keep the cancel of s-1 behind it from working.
    pageCancels("[{id: 'unknown', saveDir: '" + saveDir + "'}, {id: 's-1', saveDir: '" + saveDir + "'}]");

    const PageState end = endOf("s-1");
    EXPECT_EQ("failed", end.array.toStdString());
    EXPECT_EQ("cancel", end.element["result"].toString().toStdString());
    EXPECT_EQ(QString::fromUtf8("已取消"), end.element["message"].toString());
    EXPECT_EQ(saveDir, end.element["saveDir"].toString());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("slow.bin"))));
    // This tab did not ask for the file, yet it hears the same end.
    EXPECT_EQ("failed", endOf("s-1", listening).array.toStdString());
    // Checked last, when both other tabs have already heard the end.
    EXPECT_TRUE(stateTexts(deaf).isEmpty());
}

// A page of another origin that takes the tab's place hears nothing of the downloads, even through a function
// of the listener's name; the drive page that comes back hears them again once it registers.
TEST_F(MainWebViewDownloadTest, APageOfAnotherOriginInTheTabHearsNothingOfTheDownloads)
{
    cloudFile("o-1", QByteArray(5000, 'o'));
    testsupport::FaultRule slow = testsupport::faultRule("sx3", "/", "delay");
    slow.prefix = true;
    slow.delayMs = 60000;
    emulator().addFault(slow);
    pageDownloads("[{id: 'o-1', groupid: 'g-1', fname: 'other.bin', ftype: 'file'}]");
    acceptFolder(folder.path());
    ASSERT_TRUE(waitUntil([] { return !emulator().requests("sx3").empty(); }));

    const QUrl foreign = roleUrl("provider", "/");
    // The base URL gives this page the foreign origin. Its function has the name the drive page
    // uses, and would record any state that was sent to it.
    viewOf(home)->loadHtml("<script>window.ostrelDrive = {downloadStates: [], receiveDownloadState: function (text) "
                           "{ window.ostrelDrive.downloadStates.push(text); }};</script>",
                           foreign);
    // The drive page also has an `ostrelDrive` object, so the type alone would not show that the
    // new page is in place. Removing the path turns the URL into the bare form that
    // location.origin has, without the closing slash.
    ASSERT_TRUE(waitUntil([&] {
        return evaluateIn(viewOf(home), "location.origin").toString() ==
            foreign.adjusted(QUrl::RemovePath).toString() &&
            evaluateIn(viewOf(home), "typeof window.ostrelDrive").toString() == "object";
    }));

    auto* downloader = qobject_cast<QxDownload*>(QxCore::getCoreServerInstance()->getDownloader());
    // Counts on the program's side, because the page is expected to stay silent and silence alone
    // would not show that a state was pushed.
    int pushes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(downloader, &QxDownload::sendPushDownloadState, [&pushes] { ++pushes; });
    const QString saveDir = QDir::toNativeSeparators(QString::fromStdString(folder.path())) + "/";
    // The drive page is gone from the tab, so the cancel goes straight to the core server, as JSON
    // text with the file id and the folder.
    QxCore::getCoreServerInstance()->cancelFileDownload(
        {QString::fromUtf8(QJsonDocument(QJsonObject{{"fileId", "o-1"}, {"folder", saveDir}}).toJson())});
    // A push after the page change, and then no download left that could push another.
    EXPECT_TRUE(waitUntil([&] { return pushes > 0 && downloader->isEmpty(); }));
    // The lambda refers to the local `pushes`, so it must not stay connected to the downloader
    // after this test returns.
    QObject::disconnect(counting);
    // Scripts run in the page in the order they were given: a state sent to it would be there now.
    EXPECT_TRUE(stateTexts(home).isEmpty());
}

} // namespace
