// The real program, out of process, in a fresh home whose NSS database trusts the emulator: the login window
// shows the QR page with the configured access id; a scan signs ada in and the browser window's home tab opens
// the drive page with the service's cookies; SIGTERM ends the program cleanly; started again on the same
// folders, it shows the drive page with no sign-in. Once with a private keyring, which then holds the session,
// and once without one, when the session goes to the private file. Without a statistics library beside it, no
// statistics; with the build's one named in the deployment, the start event reaches the statistics server.
// As a user of the demo does, on a screen of its own: the session comes back when the program and the emulator
// start again, and the drive page's own buttons download a file whose SHA-1 is the cloud file's and cancel
// another on its way; its 全部下载 lands names too long for a file, or with a control character, shortened;
// a foreign page that moves between two origins and asks at every stop ends at the keyboard.

#include "app/ostrel/ostrel_process.h"
#include "app/ostrel/private_display.h"
#include "core/info/app_info.h"
#include "support/emulator.h"
#include "support/keyring.h"
#include "support/scopedenv.h"
#include "support/shell.h"
#include "support/tempdir.h"
#include "support/webtesthome.h"
#include "support/x11input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using testsupport::RecordedRequest;

namespace {

// Generous: only a broken build waits this long.
const int WAIT_MS = 60000;
const int EXIT_WAIT_MS = 30000;

// The value of cookie `name` in a Cookie header; "" when absent.
std::string cookieValue(const RecordedRequest& request, const std::string& name)
{
    const std::string* header = request.header("Cookie");
    if (!header)
        return std::string();
    std::istringstream cookies(*header);
    std::string pair;
    while (std::getline(cookies, pair, ';')) {
        const size_t start = pair.find_first_not_of(' ');
        if (start != std::string::npos && pair.compare(start, name.size() + 1, name + "=") == 0)
            return pair.substr(start + name.size() + 1);
    }
    return std::string();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Index of the first request that `matches`, or -1.
int find(const std::vector<RecordedRequest>& requests, const std::function<bool(const RecordedRequest&)>& matches)
{
    for (size_t i = 0; i < requests.size(); ++i)
        if (matches(requests[i]))
            return int(i);
    return -1;
}

std::function<bool(const RecordedRequest&)> request(const std::string& role, const std::string& method,
                                                    const std::string& targetPrefix)
{
    return [=](const RecordedRequest& r) {
        return r.role == role && r.method == method && startsWith(r.target, targetPrefix);
    };
}

bool isDriveHome(const RecordedRequest& r)
{
    return r.role == "drive" && r.method == "GET" && r.target == "/";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The program against an emulator of its own, in a fresh home.
class OstrelRun : public ::testing::Test {
protected:
    // Waits until the emulator has seen what `ready` looks for. On a timeout the screen is kept as an xwd file
    // beside the test's output and the program's log is printed.
    bool waitForRequests(const std::function<bool(const std::vector<RecordedRequest>&)>& ready, const char* what)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready(emulator.requests()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        keepScreen(what);
        ADD_FAILURE() << "the emulator never saw " << what << "; the program said:\n" << readFile(logPath());
        return false;
    }

    // Waits for the login window's QR page to poll, then scans it as ada does with her phone.
    bool scanTheQrPageOnceItPolls()
    {
        if (!waitForRequests(
                [](const std::vector<RecordedRequest>& requests) {
                    return find(requests, request("account", "GET", "/v1/qrcodelogin/poll")) >= 0;
                },
                "the QR page polling"))
            return false;
        emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-ada-0001"}});
        return true;
    }

    void keepScreen(const char* what)
    {
        const char* binary = std::getenv("OSTREL_BINARY_DIR");
        const std::string folder = std::string(binary ? binary : ".") + "/test-artifacts";
        // A parameterised test's name holds "/".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string file = folder + "/" + name + ".xwd";
        testsupport::runShell("mkdir -p " + testsupport::shellQuote(folder) + " && xwd -root -silent -out " +
                              testsupport::shellQuote(file));
        std::cerr << "the screen at " << what << " is kept in " << file << "\n";
    }

    std::string logPath() const { return home.path() + "/ostrel.log"; }
    std::string preferencePath() const { return home.path() + "/.local/share/Ostrel/sessions/preference.json"; }

    testsupport::EmulatorProcess emulator;
    testsupport::WebTestHome home{{emulator.caFile()}};
    testsupport::ScopedEnv deployment{"OSTREL_DEPLOYMENT", emulator.deploymentPath()};
};

class OstrelEndToEnd : public OstrelRun, public ::testing::WithParamInterface<bool> {
protected:
    bool withKeyring() const { return GetParam(); }
};

TEST_P(OstrelEndToEnd, QrSignInOpensTheDriveWithTheSessionAndTheNextStartRestoresIt)
{
    std::unique_ptr<testsupport::PrivateKeyring> keyring;
    if (withKeyring()) {
        keyring = std::make_unique<testsupport::PrivateKeyring>();
        ASSERT_TRUE(keyring->ok());
    }
    testsupport::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", keyring ? keyring->busAddress().c_str() : nullptr);
    const std::string qrPage = "/v1/qrcodelogin?accessid=" +
        emulator.deployment().value("app").toObject().value("qrAccessId").toString().toStdString() +
        "&qrcodetype=miniprogram";
    const std::string agentSuffix = " Nubo/" + AppInfo::getAppVersion() + " (" + AppInfo::getAppChannel() + ")";

    std::string sessionId;
    {
        ostreltest::OstrelProcess ostrel(logPath());
        // The QR page runs: it polls for a scan.
        ASSERT_TRUE(waitForRequests(
            [&](const std::vector<RecordedRequest>& requests) {
                return find(requests, request("account", "GET", qrPage)) >= 0 &&
                    find(requests, request("account", "GET", "/v1/qrcodelogin/poll")) >= 0;
            },
            "the QR page polling"));
        emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-ada-0001"}});
        ASSERT_TRUE(waitForRequests(
            [](const std::vector<RecordedRequest>& requests) {
                return find(requests, isDriveHome) >= 0 &&
                    find(requests, request("account", "POST", "/p/auth/check")) >= 0;
            },
            "the drive page and the user's refresh"));

        const std::vector<RecordedRequest> requests = emulator.requests();
        const int users = find(requests, request("account", "GET", "/api/v3/authed/users?ssid=ssid-ada-0001"));
        const int select = find(requests, request("account", "POST", "/api/v3/authed/select_user"));
        const int login = find(requests, request("account", "POST", "/api/v3/app/login"));
        const int drive = find(requests, isDriveHome);
        EXPECT_LT(-1, users);
        EXPECT_LT(users, select);
        EXPECT_LT(select, login);
        EXPECT_LT(login, drive);
        // No statistics library beside the program: statistics stay off, quietly.
        EXPECT_EQ(-1, find(requests, [](const RecordedRequest& r) {
            return r.role == "statistics" || r.role == "statisticsTls";
        }));

        const RecordedRequest& home = requests[drive];
        EXPECT_EQ(AppInfo::getAppBase64UserAgent(), cookieValue(home, "zarovo"));
        sessionId = cookieValue(home, "zorv_sid");
        EXPECT_FALSE(sessionId.empty());
        EXPECT_NE("sid-ada-0001", sessionId);
        const RecordedRequest& check = requests[find(requests, request("account", "POST", "/p/auth/check"))];
        EXPECT_EQ(sessionId, cookieValue(check, "zorv_sid"));
        ASSERT_NE(nullptr, home.header("User-Agent"));
        const std::string& agent = *home.header("User-Agent");
        EXPECT_EQ(agentSuffix, agent.substr(agent.size() - std::min(agent.size(), agentSuffix.size()))) << agent;

        EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
    }

    // Where the session went: the keyring, or the private file when there is none.
    const QJsonObject preferences =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferencePath()))).object();
    if (withKeyring()) {
        const testsupport::ShellResult stored = testsupport::runShell(APP_CORE_PROBE_PATH " keyring load");
        EXPECT_TRUE(startsWith(stored.output, "0 ")) << stored.output;
        EXPECT_NE(std::string::npos, stored.output.find(sessionId));
        EXPECT_FALSE(preferences.contains("session"));
    } else {
        EXPECT_TRUE(preferences.contains("session"));
        struct stat file = {};
        ASSERT_EQ(0, ::stat(preferencePath().c_str(), &file));
        EXPECT_EQ(0600u, file.st_mode & 0777u);
    }

    emulator.clearRequests();
    {
        ostreltest::OstrelProcess ostrel(logPath());
        ASSERT_TRUE(waitForRequests(
            [](const std::vector<RecordedRequest>& requests) { return find(requests, isDriveHome) >= 0; },
            "the drive page after a restart"));
        const std::vector<RecordedRequest> requests = emulator.requests();
        const int drive = find(requests, isDriveHome);
        EXPECT_EQ(sessionId, cookieValue(requests[drive], "zorv_sid"));
        for (int i = 0; i < drive; ++i) {
            const RecordedRequest& early = requests[i];
            EXPECT_FALSE(startsWith(early.target, "/v1/") || startsWith(early.target, "/api/v3/authed") ||
                         startsWith(early.target, "/api/v3/app/login"))
                << "a sign-in request before the drive page: " << early.method << " " << early.target;
        }
        EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
    }
}

// With the build's statistics library named in the deployment, the program's start reaches the statistics
// server: "_app_start" from the main controller, once, with the device id as gid and did.
TEST_F(OstrelRun, TheStatisticsLibraryDeliversTheStartEvent)
{
    QJsonObject settings = emulator.deployment();
    QJsonObject statistics = settings.value("statistics").toObject();
    statistics["library"] = OSTREL_DZELSDK_LIBRARY_PATH;
    settings["statistics"] = statistics;
    const testsupport::TempDir folder;
    const testsupport::ScopedEnv withLibrary(
        "OSTREL_DEPLOYMENT", folder.writeFile("deployment.json", QJsonDocument(settings).toJson().toStdString()));
    // Events posted before the server's parameters arrive wait for the next retry: soon, here.
    const testsupport::ScopedEnv retry("DZELSDK_TEST_CACHE_INTERVAL_MS", "200");

    auto startEvents = [&] {
        std::vector<QJsonObject> found;
        const QJsonArray uploads = emulator.control("GET", "/statistics/uploads").value("uploads").toArray();
        for (const QJsonValue& upload : uploads) {
            const QJsonObject document = upload.toObject().value("document").toObject();
            for (const QJsonValue& entry : document.value("_events").toArray())
                if (entry.toObject().contains("_app_start"))
                    found.push_back(document);
        }
        return found;
    };
    {
        ostreltest::OstrelProcess ostrel(logPath());
        ASSERT_TRUE(waitForRequests([&](const std::vector<RecordedRequest>&) { return !startEvents().empty(); },
                                    "the start event"));
        EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
    }
    const std::vector<QJsonObject> documents = startEvents();
    ASSERT_EQ(1u, documents.size());
    const std::string device = AppInfo::getAppDeviceId();
    EXPECT_EQ(device, documents[0].value("_gid").toString().toStdString());
    EXPECT_EQ(device, documents[0].value("_did").toString().toStdString());
    EXPECT_EQ(statistics.value("token").toString(), documents[0].value("_app").toString());
    QJsonObject event;
    for (const QJsonValue& entry : documents[0].value("_events").toArray())
        if (entry.toObject().contains("_app_start"))
            event = entry.toObject().value("_app_start").toObject();
    EXPECT_EQ("true", event.value("is_first_time").toString());
    EXPECT_EQ("1", event.value("start_type").toString());
}

namespace {

// What the pages of `role` reported of `kind` ({"kind", "value"} posted to "/pages/report"), in arrival order.
std::vector<QJsonValue> pageReports(const std::vector<RecordedRequest>& requests, const std::string& role,
                                    const QString& kind)
{
    std::vector<QJsonValue> values;
    for (const RecordedRequest& r : requests) {
        if (r.role != role || r.method != "POST" || r.target != "/pages/report")
            continue;
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
        if (report.value("kind").toString() == kind)
            values.push_back(report.value("value"));
    }
    return values;
}

std::vector<QJsonValue> driveReports(const std::vector<RecordedRequest>& requests, const QString& kind)
{
    return pageReports(requests, "drive", kind);
}

// The array ("queued", "success", "failed") and element that the last pushed state said of file `id`.
std::pair<QString, QJsonObject> lastState(const std::vector<RecordedRequest>& requests, const QString& id)
{
    std::pair<QString, QJsonObject> last;
    for (const QJsonValue& state : driveReports(requests, "downloadState"))
        for (const QString array : {"queued", "success", "failed"})
            for (const QJsonValue& element : state.toObject().value(array).toArray())
                if (element["from"]["id"].toString() == id)
                    last = {array, element.toObject()};
    return last;
}

std::string sha1Of(const std::string& path)
{
    return testsupport::runShell("sha1sum " + testsupport::shellQuote(path)).output.substr(0, 40);
}

} // namespace

class OstrelOnItsOwnScreen : public OstrelRun {
protected:
    // Presses the drive page's button of file `id` (全部下载 for ""), where the page's last report put it.
    bool pressDriveButton(const QString& id)
    {
        const std::vector<QJsonValue> places = driveReports(emulator.requests("drive"), "buttons");
        if (places.empty()) {
            ADD_FAILURE() << "no drive page";
            return false;
        }
        const QJsonObject last = places.back().toObject();
        const QJsonObject button = id.isEmpty() ? last["all"].toObject() : last["files"][id].toObject();
        return ostreltest::clickInView(
            "Tamsel文档", last["viewport"]["width"].toInt(), last["viewport"]["height"].toInt(),
            button["x"].toInt() + button["width"].toInt() / 2, button["y"].toInt() + button["height"].toInt() / 2);
    }

    // Presses the drive page's 下载 of file `id` (全部下载 for "") and takes the folder that the dialog opens in,
    // as a user who presses Return does. A click that a busy machine lost (no dialog comes) is made again.
    bool downloadIntoTheDialogsFolder(const QString& id)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (pressDriveButton(id) && ostreltest::pressKeyIn("下载到", "Return", 15))
                return true;
        keepScreen("the folder dialog");
        ADD_FAILURE() << "no folder dialog";
        return false;
    }

    ostreltest::PrivateDisplay display;
    testsupport::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", nullptr};
};

TEST_F(OstrelOnItsOwnScreen, TheSessionOutlivesARestartOfBothAndTheDrivePageDownloadsAndCancels)
{
    ASSERT_FALSE(display.name().empty());
    std::string sessionId;
    {
        ostreltest::OstrelProcess ostrel(logPath());
        ASSERT_TRUE(scanTheQrPageOnceItPolls());
        ASSERT_TRUE(waitForRequests(
            [](const std::vector<RecordedRequest>& requests) { return !driveReports(requests, "files").empty(); },
            "the drive page's files"));
        const std::vector<RecordedRequest> requests = emulator.requests();
        sessionId = cookieValue(requests[find(requests, isDriveHome)], "zorv_sid");
        EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
    }

    // Downloads go where the last download went, so the folder dialog opens there.
    const testsupport::TempDir downloads;
    QJsonObject preferences = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferencePath()))).object();
    ASSERT_TRUE(preferences.contains("session"));
    preferences["last_file_dlg_download_root_path"] = QString::fromStdString(downloads.path());
    testsupport::writeFile(preferencePath(), QJsonDocument(preferences).toJson().toStdString());

    emulator.restart();
    ostreltest::OstrelProcess ostrel(logPath());
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) {
            return !driveReports(requests, "files").empty() && !driveReports(requests, "buttons").empty();
        },
        "the drive page after a restart of both"));
    std::vector<RecordedRequest> requests = emulator.requests();
    const int drive = find(requests, isDriveHome);
    EXPECT_EQ(sessionId, cookieValue(requests[drive], "zorv_sid"));
    for (int i = 0; i < drive; ++i)
        EXPECT_FALSE(startsWith(requests[i].target, "/v1/") || startsWith(requests[i].target, "/api/v3/app/login"))
            << "a sign-in before the drive page: " << requests[i].target;
    QStringList listed;
    for (const QJsonValue& file : driveReports(requests, "files").back().toArray())
        listed << file["id"].toString();
    EXPECT_EQ((QStringList{"810001", "810002"}), listed);

    // 下载 of the first file: it lands in the folder with the cloud file's bytes.
    ASSERT_TRUE(downloadIntoTheDialogsFolder("810001"));
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) { return lastState(requests, "810001").first == "success"; },
        "the first file downloaded"));
    const std::string landed = downloads.file("项目计划.docx");
    EXPECT_EQ(sha1Of(emulator.stateDir() + "/fixture-files/810001-49152"), sha1Of(landed));

    // 取消 while the second file trickles in, where its 下载 was.
    testsupport::FaultRule slow = testsupport::faultRule("qiniu", "/o/", "trickle");
    slow.prefix = true;
    emulator.addFault(slow);
    ASSERT_TRUE(downloadIntoTheDialogsFolder("810002"));
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) { return lastState(requests, "810002").first == "queued"; },
        "the second file on its way"));
    // It trickles in at a byte a second, so a click that was lost is made again in time.
    auto ended = [this] { return lastState(emulator.requests(), "810002").first == "failed"; };
    for (int attempt = 0; attempt < 3 && !ended(); ++attempt) {
        ASSERT_TRUE(pressDriveButton("810002"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) { return lastState(requests, "810002").first == "failed"; },
        "the second file's end"));
    const QJsonObject element = lastState(emulator.requests(), "810002").second;
    EXPECT_EQ("cancel", element["result"].toString().toStdString());
    EXPECT_EQ(QString::fromUtf8("已取消"), element["message"].toString());
    EXPECT_EQ((QStringList{"项目计划.docx"}), QDir(QString::fromStdString(downloads.path())).entryList(QDir::Files));
    EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
}

// 全部下载 of the drive page with names that a browser would save: one longer than a file name may be, one
// with a control character. Each lands in the chosen folder under its shortened, cleaned name, with the cloud
// file's bytes, beside the fixture's files; the pushed states keep the page's own names.
TEST_F(OstrelOnItsOwnScreen, DownloadAllLandsLongNamesAndNamesWithAControlCharacterUnderTheirShortenedNames)
{
    ASSERT_FALSE(display.name().empty());
    // 304 bytes, and a bell.
    const QString wide(1, QChar(0x6587));
    const QString longName = wide.repeated(100) + ".txt";
    const QString bell = QString::fromUtf8("铃声\u0007.txt");
    // Ada's cloud files, beside the fixture's two.
    const auto addFile = [&](const char* id, const QString& name, const char* store) {
        return emulator.control("POST", "/files",
                                QJsonObject{{"fileid", id},
                                            {"groupid", "300001"},
                                            {"userid", "100001"},
                                            {"name", name},
                                            {"store", store},
                                            {"bytes", QStringLiteral("the bytes of ") + id},
                                            {"mtime", 1717000000}});
    };
    const QJsonObject added[] = {addFile("820001", longName, "sx3"), addFile("820002", bell, "qn")};
    // Downloads go where the last download went, so the folder dialog opens there.
    const testsupport::TempDir downloads;
    QDir().mkpath(QFileInfo(QString::fromStdString(preferencePath())).path());
    testsupport::writeFile(
        preferencePath(),
        QJsonDocument(QJsonObject{{"last_file_dlg_download_root_path", QString::fromStdString(downloads.path())}})
            .toJson()
            .toStdString());

    ostreltest::OstrelProcess ostrel(logPath());
    ASSERT_TRUE(scanTheQrPageOnceItPolls());
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) {
            return !driveReports(requests, "files").empty() && !driveReports(requests, "buttons").empty();
        },
        "the drive page"));
    EXPECT_EQ(4, driveReports(emulator.requests(), "files").back().toArray().size());

    ASSERT_TRUE(downloadIntoTheDialogsFolder(QString()));
    const QStringList ids = {"810001", "810002", "820001", "820002"};
    ASSERT_TRUE(waitForRequests(
        [&](const std::vector<RecordedRequest>& requests) {
            for (const QString& id : ids)
                if (lastState(requests, id).first.isEmpty() || lastState(requests, id).first == "queued")
                    return false;
            return true;
        },
        "the ends of the four downloads"));
    const std::vector<RecordedRequest> requests = emulator.requests();
    for (const QString& id : ids)
        EXPECT_EQ("success", lastState(requests, id).first.toStdString())
            << id.toStdString() << ": " << lastState(requests, id).second["message"].toString().toStdString();
    const auto pageName = [&](const QString& id) {
        return lastState(requests, id).second.value("from").toObject().value("fname").toString();
    };
    EXPECT_EQ(longName, pageName("820001"));
    EXPECT_EQ(bell, pageName("820002"));

    const QString shortened = wide.repeated(68) + ".txt";
    const QString rung = QString::fromUtf8("铃声_.txt");
    QStringList expected{QString::fromUtf8("项目计划.docx"), QString::fromUtf8("会议纪要.txt"), shortened, rung};
    expected.sort();
    QStringList landed = QDir(QString::fromStdString(downloads.path()))
                             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    landed.sort();
    EXPECT_EQ(expected.join('\n').toStdString(), landed.join('\n').toStdString());
    EXPECT_EQ(added[0]["sha1"].toString().toStdString(), sha1Of(downloads.file(shortened.toStdString())));
    EXPECT_EQ(added[1]["sha1"].toString().toStdString(), sha1Of(downloads.file(rung.toStdString())));
    EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS));
}

// Quit ends the program within a few seconds whatever still runs: the sign-in that the QR page started waits
// for a reply that comes too late, and the session it would bring is not stored.
TEST_F(OstrelRun, QuitWithASignInOnItsWayEndsWithinFiveSecondsAndStoresNothing)
{
    const testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    testsupport::FaultRule late = testsupport::faultRule("account", "/api/v3/app/login", "delay");
    late.method = "POST";
    late.delayMs = 60000;
    emulator.addFault(late);

    ostreltest::OstrelProcess ostrel(logPath());
    ASSERT_TRUE(scanTheQrPageOnceItPolls());
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) {
            return find(requests, request("account", "POST", "/api/v3/app/login")) >= 0;
        },
        "the sign-in request"));

    const auto quit = std::chrono::steady_clock::now();
    EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS)) << readFile(logPath());
    EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(5));
    const QJsonObject preferences =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferencePath()))).object();
    EXPECT_FALSE(preferences.contains("session"));
}

// The inspector, opened from the browser window's menu as a user would (on a screen of the test's own, so that
// no other program's window takes the clicks), does not keep the program alive once the browser window has closed.
TEST_F(OstrelOnItsOwnScreen, ClosingTheBrowserWindowEndsTheProgramWithTheInspectorOpen)
{
    ASSERT_FALSE(display.name().empty());
    ostreltest::OstrelProcess ostrel(logPath());
    ASSERT_TRUE(scanTheQrPageOnceItPolls());
    ASSERT_TRUE(
        waitForRequests([](const std::vector<RecordedRequest>& requests) { return find(requests, isDriveHome) >= 0; },
                        "the drive page"));

    testsupport::X11Input hand;
    ASSERT_TRUE(hand.ok());
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    testsupport::X11Input::Window browser;
    ASSERT_TRUE(waitFor([&] { return (browser = hand.findWindow("Tamsel文档")).id != 0; }));
    // "菜单", the menu bar's first menu, then its one item "弹出区域以便调试" in the pop-up below it.
    const size_t before = hand.windows().size();
    hand.click(browser.x + 15, browser.y + 10);
    testsupport::X11Input::Window popup;
    ASSERT_TRUE(waitFor([&] {
        const auto windows = hand.windows();
        if (windows.size() <= before || !windows.back().overrideRedirect)
            return false;
        popup = windows.back();
        return true;
    })) << "no menu";
    hand.click(popup.x + 30, popup.y + popup.height / 2);
    if (!waitFor([&] { return hand.findWindow("网页检查器").id != 0; })) {
        keepScreen("the inspector");
        FAIL() << "no inspector";
    }

    const auto closed = std::chrono::steady_clock::now();
    hand.requestClose(browser.id);
    EXPECT_EQ(0, ostrel.waitForExit(EXIT_WAIT_MS)) << readFile(logPath());
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
}

// The hostile page, as a user meets it: the drive page's link 帮助 opens a tab that ends (through a redirect of the
// test's) on a foreign page that moves its main frame between its origin and the drive's, asking at every stop.
// Its dialogs show inside the browser window and follow the keyboard: Return answers one, and the page moves on
// and asks again; "Alt+D, Return" on the next keeps them away for good, across the page's moves. Ctrl+W closes
// its tab, and the drive page takes clicks again.
TEST_F(OstrelOnItsOwnScreen, AnAlertLoopAcrossTwoOriginsOpenedFromTheDrivePageEndsAtTheKeyboard)
{
    ASSERT_FALSE(display.name().empty());
    ostreltest::OstrelProcess ostrel(logPath());
    ASSERT_TRUE(scanTheQrPageOnceItPolls());
    ASSERT_TRUE(waitForRequests(
        [](const std::vector<RecordedRequest>& requests) { return !driveReports(requests, "buttons").empty(); },
        "the drive page"));

    testsupport::FaultRule away = testsupport::faultRule("drive", "/pages/help.html", "redirect");
    away.location = emulator.url("provider") + "/pages/alert-hop.html?other=" +
        QUrl::toPercentEncoding(QString::fromStdString(emulator.url("drive"))).toStdString();
    emulator.addFault(away);
    const QJsonObject last = driveReports(emulator.requests("drive"), "buttons").back().toObject();
    const QJsonObject help = last["help"].toObject();
    ASSERT_TRUE(ostreltest::clickInView(
        "Tamsel文档", last["viewport"]["width"].toInt(), last["viewport"]["height"].toInt(),
        help["x"].toInt() + help["width"].toInt() / 2, help["y"].toInt() + help["height"].toInt() / 2));

    // The stops so far: the page reports each one just before it asks.
    const auto stops = [this] {
        const std::vector<RecordedRequest> requests = emulator.requests();
        return pageReports(requests, "provider", "alertHop").size() + pageReports(requests, "drive", "alertHop").size();
    };
    const auto waitForStops = [&](size_t count, const char* what) {
        return waitForRequests([&](const std::vector<RecordedRequest>&) { return stops() >= count; }, what);
    };
    // Keys typed into a dialog that is not there yet reach the page: each answer is typed again until the page
    // has moved on.
    const auto answer = [&](const std::string& keys, size_t stop) {
        for (int attempt = 0; attempt < 3 && stops() < stop + 1; ++attempt) {
            if (!ostreltest::pressKeyIn("Tamsel文档", keys, 15))
                return false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (stops() < stop + 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return stops() >= stop + 1;
    };
    ASSERT_TRUE(waitForStops(1, "the page's first stop"));
    ASSERT_TRUE(answer("Return", 1)) << "the first dialog took no Return";
    // On the drive's origin now; its dialog offers the box.
    ASSERT_TRUE(answer("Alt_L+d Return", 2)) << "the second dialog took no Alt+D, Return";
    // On it goes, between the two origins, without a dialog.
    ASSERT_TRUE(waitForStops(10, "the page moving on without dialogs"));

    ASSERT_TRUE(ostreltest::pressKeyIn("Tamsel文档", "Control_L+w", 15));
    bool folderDialog = false;
    for (int attempt = 0; attempt < 3 && !folderDialog; ++attempt)
        folderDialog = pressDriveButton("810001") && ostreltest::pressKeyIn("下载到", "Escape", 15);
    if (!folderDialog)
        keepScreen("the folder dialog after the alert loop");
    EXPECT_TRUE(folderDialog) << "the drive page took no click";
    EXPECT_EQ(0, ostrel.terminate(EXIT_WAIT_MS)) << readFile(logPath());
}

INSTANTIATE_TEST_SUITE_P(SessionStore, OstrelEndToEnd, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PrivateKeyring" : "NoKeyring";
                         });
