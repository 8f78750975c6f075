// The statistics bridge with stand-ins of the statistics library (tests/support/fakedzelsdk) that write down each
// call: what starting the library hands it, what each event sends, that every call reaches the library on the
// application's thread in posting order and none after the end, and that a library the bridge cannot drive
// safely, or none at all, leaves statistics off.

#include "core/info/app_info.h"
#include "main/dzel_helper.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The calls of one event with the given pairs, on the handle numbered `handle`.
Calls eventCalls(const std::string& name, const Calls& pairs, int handle = 1)
{
    // Handles are written the way calls() renumbers them, so the expected lines do not depend on
    // addresses. The pair "type=avatar" of "tabbar_click" gives "create #1", "add #1 type=avatar",
    // "send general tabbar_click #1 1" and "close #1".
    const std::string tag = "#" + std::to_string(handle);
    Calls calls{"create " + tag};
    for (const std::string& pair : pairs)
        calls.push_back("add " + tag + " " + pair);
    calls.push_back("send general " + name + " " + tag + " 1");
    calls.push_back("close " + tag);
    return calls;
}

Calls joined(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// True only when all eight function pointers are null, so a single one left bound fails the check.
bool allUnbound()
{
    return !pFunc_Dc_Init && !pFunc_Dc_Uninit && !pFunc_Dc_UpdateAccountID && !pFunc_Dc_CreateDataHandle &&
        !pFunc_Dc_CloseDataHandle && !pFunc_Dc_AddKeyValue && !pFunc_Dc_SendInfoc && !pFunc_Dc_CheckABTestTagExist;
}

// The bridge is one instance shared by the tests, while the settings folder and the log are new
// for each. Ending the bridge in TearDown makes the next test load its own library, and happens
// while the log and its environment variable still exist. A test may have ended it already, so
// ending twice has to be harmless.
class DzelHelperTest : public ::testing::Test {
protected:
    void TearDown() override { helper->uninitDzelHelper(); }

    // Deployment settings naming `library` (left out when empty) and a token.
    void useLibrary(const std::string& library)
    {
        QJsonObject statistics{{"token", TOKEN}};
        if (!library.empty())
            statistics["library"] = QString::fromStdString(library);
        const std::string path = m_folder.writeFile(
            "deployment.json", QJsonDocument(QJsonObject{{"statistics", statistics}}).toJson().toStdString());
        ASSERT_TRUE(Deployment::loadFrom(path));
    }
    void start(const std::string& library)
    {
        useLibrary(library);
        helper->initDzelHelper();
    }

    // The calls written down since the last clear. Handles are numbered in the order they were made, from #1.
    Calls calls() const
    {
        // The log is read anew on each call. Handles appear in it as addresses, which change
        // between runs and may be used again after a close, so it is the "create" line that gives
        // an address its next number: the same address created twice becomes #1 and then #2.
        // "create null" holds no address and stays as it is.
        Calls lines;
        std::map<std::string, std::string> numbers;
        int made = 0;
        std::ifstream file(m_log);
        static const QRegularExpression handle("#0x[0-9a-f]+");
        for (std::string line; std::getline(file, line);) {
            QString text = QString::fromStdString(line);
            const QString found = handle.match(text).captured();
            if (!found.isEmpty()) {
                if (text.startsWith("create "))
                    numbers[found.toStdString()] = "#" + std::to_string(++made);
                // An address with no "create" line since the last clear has no number and is
                // replaced by nothing, so clear the log only while no handle is open.
                text.replace(found, QString::fromStdString(numbers[found.toStdString()]));
            }
            lines.push_back(text.toStdString());
        }
        return lines;
    }
    // Numbers are counted from the log alone, so the first handle made after a clear is #1 again.
    void clearCalls() const { std::ofstream(m_log, std::ios::trunc); }
    bool waitForCalls(size_t count) const
    {
        // Posts from other threads are delivered by this thread's event loop, so the wait has to
        // process events; sleeping would never let them arrive. More calls than asked for also
        // count as success, which leaves the exact comparison to the caller.
        QElapsedTimer timer;
        timer.start();
        while (calls().size() < count && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return calls().size() >= count;
    }

    static constexpr const char* TOKEN = "test-token-7c2f";
    DzelHelper* helper = DzelHelper::instance();

private:
    // The order of these three matters: the log's path comes from the folder and the variable's
    // value from that path, and members are initialised in the order of declaration.
    testsupport::TempDir m_folder;
    std::string m_log = m_folder.file("calls.log");
    testsupport::ScopedEnv m_logEnv{"FAKE_DZELSDK_LOG", m_log};
};

} // namespace

TEST_F(DzelHelperTest, StartHandsTheLibraryTheSettingsAndAnEmptyHeaderClosedAtOnce)
{
    start(FAKE_DZELSDK_WHOLE_PATH);
    const std::string device = AppInfo::getAppDeviceId();
    // The header handle has to stay open until "init" has taken it, hence "close" comes last. An
    // "add" line before "init" would mean the header is not empty.
    EXPECT_EQ((Calls{"create #1", "init " + std::string(TOKEN) + "|1.1|00001|" + device + "|" + device + "||#1|false",
                     "close #1"}),
              calls());

    // Started once per load; the end stops the session, unbinds everything and unloads.
    helper->initDzelHelper();
    EXPECT_EQ(3u, calls().size());
    helper->uninitDzelHelper();
    EXPECT_EQ("uninit", calls().back());
    // The three lines of the start plus one "uninit": the second initDzelHelper() has added none.
    EXPECT_EQ(4u, calls().size());
    EXPECT_TRUE(allUnbound());
}

TEST_F(DzelHelperTest, EachEventSendsItsNameAndPairsInOrder)
{
    start(FAKE_DZELSDK_WHOLE_PATH);
    struct Case {
        const char* name;
        std::function<void()> post;
        Calls calls;
    };
    // The order of the first two rows matters: they make the same call, and the first uses up the
    // first-start flag, so the second sends is_first_time=false.
    const std::vector<Case> cases = {
        {"first start", [&] { helper->postAppStartEvent("1"); },
         eventCalls("_app_start", {"is_first_time=true", "start_type=1"})},
        {"later start", [&] { helper->postAppStartEvent("1"); },
         eventCalls("_app_start", {"is_first_time=false", "start_type=1"})},
        {"end", [&] { helper->postAppEndEvent(123456); }, eventCalls("_app_end", {"use_duration=123456"})},
        {"login shown", [&] { helper->postLoginShowEvent("phone(email)"); },
         eventCalls("login_show", {"type=phone(email)"})},
        {"login success", [&] { helper->postLoginSuccessEvent("wechat", true, "", 4321); },
         eventCalls("login_success", {"type=wechat", "new=true", "viplevel=", "duration=4321"})},
        {"login success, known user", [&] { helper->postLoginSuccessEvent("qq", false, "", 0); },
         eventCalls("login_success", {"type=qq", "new=false", "viplevel=", "duration=0"})},
        {"login failed", [&] { helper->postLoginFailEvent("wechat", "wrongPassword"); },
         eventCalls("login_fail", {"type=wechat", "error_code=wrongPassword"})},
        {"tab bar", [&] { helper->postTabBarClickEvent("avatar"); }, eventCalls("tabbar_click", {"type=avatar"})},
        {"user menu", [&] { helper->postPersonalPanelClickEvent("signout"); },
         eventCalls("personalpanel_click", {"type=signout"})},
        {"toast", [&] { helper->postToastShow(QString::fromUtf8("已打开较多文档，请关闭部分文档后重试")); },
         eventCalls("toast_show", {"msg=已打开较多文档，请关闭部分文档后重试"})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        clearCalls();
        row.post();
        // No events are processed before this comparison, so a post made on the application's
        // thread has to reach the library before it returns.
        EXPECT_EQ(row.calls, calls());
    }
}

TEST_F(DzelHelperTest, PostsFromOtherThreadsArriveOnTheApplicationThreadInOrderAndNoneAfterTheEnd)
{
    start(FAKE_DZELSDK_WHOLE_PATH);
    clearCalls();
    std::thread poster([&] {
        helper->postLoginShowEvent("wechat");
        helper->postUpdateUserId("100001");
        helper->postLoginFailEvent("wechat", "LoginFail");
        helper->postUpdateUserId("");
    });
    poster.join();
    // The poster has finished but no event has been processed yet. A line in the log here would
    // mean that the library was called on the poster's thread.
    EXPECT_TRUE(calls().empty());
    ASSERT_TRUE(waitForCalls(10));
    // No line says "(off the application thread)".
    EXPECT_EQ(joined({eventCalls("login_show", {"type=wechat"}),
                      {"account 100001"},
                      eventCalls("login_fail", {"type=wechat", "error_code=LoginFail"}, 2),
                      {"account "}}),
              calls());

    // Posts still on their way when the library ends, and any later, reach nothing.
    clearCalls();
    // Joining this thread before the end makes sure that both posts are already queued when the
    // library is unloaded.
    std::thread late([&] {
        helper->postLoginShowEvent("qq");
        helper->postUpdateUserId("100002");
    });
    late.join();
    helper->uninitDzelHelper();
    helper->postAppEndEvent(1);
    helper->postUpdateUserId("100003");
    // Gives the queued posts their chance to run; without it the comparison would hold even if
    // they were still waiting to call the library.
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls{"uninit"}, calls());
}

TEST_F(DzelHelperTest, LibrariesThatCannotBeStoppedOrMakeNoHandlesLeaveStatisticsOff)
{
    // The expected calls cover the whole row, from the start to the end. Without dc_Uninit the
    // library is not called at all; with null handles the one attempt to create the header is the
    // last call. Neither row has an "uninit", because "init" was never reached.
    const struct {
        const char* name;
        const char* path;
        Calls calls;
    } cases[] = {
        {"dc_Init without dc_Uninit", FAKE_DZELSDK_WITHOUT_UNINIT_PATH, {}},
        {"no data handle", FAKE_DZELSDK_NULL_HANDLE_PATH, {"create null"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        clearCalls();
        start(row.path);
        EXPECT_TRUE(allUnbound());
        helper->postLoginShowEvent("wechat");
        helper->postUpdateUserId("100001");
        helper->uninitDzelHelper();
        EXPECT_EQ(row.calls, calls());
    }
}

TEST_F(DzelHelperTest, AMissingExportTurnsOffOnlyWhatNeedsIt)
{
    // Without dc_SendInfoc nothing is posted, while account updates go on.
    start(FAKE_DZELSDK_WITHOUT_SEND_PATH);
    // The missing export does not stop the start: "create", "init" and "close" are still written.
    ASSERT_EQ(3u, calls().size());
    clearCalls();
    helper->postLoginShowEvent("wechat");
    helper->postUpdateUserId("100001");
    helper->uninitDzelHelper();
    // The event leaves no "create" or "close" either, so the bridge has to give up before it makes
    // a handle.
    EXPECT_EQ((Calls{"account 100001", "uninit"}), calls());
}

TEST_F(DzelHelperTest, TheLibraryIsFoundBesideTheProgramOrWhereTheSettingSays)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    useLibrary("");
    EXPECT_EQ(programFolder.filePath("libdzelsdk.so"), DzelHelper::libraryPath());

    // None there, or none where the setting says: nothing is bound and posts do nothing.
    for (const std::string& missing : {std::string(), programFolder.filePath("nowhere/libdzelsdk.so").toStdString()}) {
        SCOPED_TRACE(missing);
        // The empty name leaves the setting out, so this row needs a program folder without a
        // libdzelsdk.so of its own.
        start(missing);
        EXPECT_TRUE(allUnbound());
        helper->postAppStartEvent("1");
        helper->uninitDzelHelper();
    }

    // A relative setting is taken from the program's folder.
    useLibrary("fakedzelsdk/../fakedzelsdk/libdzelsdk.so");
    // The ".." is gone from the expected path: libraryPath() has to return it cleaned, as
    // QDir::filePath() alone would keep it.
    EXPECT_EQ(programFolder.filePath("fakedzelsdk/libdzelsdk.so"), DzelHelper::libraryPath());
    helper->initDzelHelper();
    // The three lines of a start show that the library at this path was really loaded.
    EXPECT_EQ(3u, calls().size());
}
