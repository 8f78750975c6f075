// The statistics bridge with the library's functions bound to recorders: what each event sends, that every
// call reaches the library on the application's thread in posting order, and that a missing function turns off
// only what needs it.

#include "main/dzel_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_calls;
bool g_offThread = false;
int g_handles = 0;

std::string text(const char16_t* value)
{
    return QString::fromUtf16(value).toStdString();
}

std::string handleName(DzelDataHandlePtr handle)
{
    return "#" + std::to_string(reinterpret_cast<intptr_t>(handle));
}

void record(const std::string& call)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        g_offThread = true;
    g_calls.push_back(call);
}

DzelDataHandlePtr fakeCreate()
{
    record("create");
    return reinterpret_cast<DzelDataHandlePtr>(static_cast<intptr_t>(++g_handles));
}

bool fakeAdd(DzelDataHandlePtr handle, const char16_t* key, const char16_t* value)
{
    record("add " + handleName(handle) + " " + text(key) + "=" + text(value));
    return true;
}

void fakeSend(const char16_t* type, const char16_t* name, DzelDataHandlePtr handle, std::int64_t count)
{
    record("send " + text(type) + " " + text(name) + " " + handleName(handle) + " " + std::to_string(count));
}

void fakeClose(DzelDataHandlePtr handle)
{
    record("close " + handleName(handle));
}

void fakeUpdate(const char16_t* accountId)
{
    record("account " + text(accountId));
}

// The calls of one event with the given pairs, sent on the n-th handle made.
std::vector<std::string> eventCalls(const std::string& name, const std::vector<std::string>& pairs, int handle = 1)
{
    const std::string tag = "#" + std::to_string(handle);
    std::vector<std::string> calls{"create"};
    for (const std::string& pair : pairs)
        calls.push_back("add " + tag + " " + pair);
    calls.push_back("send general " + name + " " + tag + " 1");
    calls.push_back("close " + tag);
    return calls;
}

bool waitForCalls(size_t count)
{
    QElapsedTimer timer;
    timer.start();
    while (g_calls.size() < count && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return g_calls.size() >= count;
}

class DzelHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pFunc_Dc_CreateDataHandle = fakeCreate;
        pFunc_Dc_AddKeyValue = fakeAdd;
        pFunc_Dc_SendInfoc = fakeSend;
        pFunc_Dc_CloseDataHandle = fakeClose;
        pFunc_Dc_UpdateAccountID = fakeUpdate;
        reset();
    }
    void TearDown() override
    {
        pFunc_Dc_CreateDataHandle = nullptr;
        pFunc_Dc_AddKeyValue = nullptr;
        pFunc_Dc_SendInfoc = nullptr;
        pFunc_Dc_CloseDataHandle = nullptr;
        pFunc_Dc_UpdateAccountID = nullptr;
    }
    static void reset()
    {
        g_calls.clear();
        g_offThread = false;
        g_handles = 0;
    }

    DzelHelper* helper = DzelHelper::instance();
};

} // namespace

TEST_F(DzelHelperTest, EachEventSendsItsNameAndPairsInOrder)
{
    struct Case {
        const char* name;
        std::function<void()> post;
        std::vector<std::string> calls;
    };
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
        reset();
        row.post();
        EXPECT_EQ(row.calls, g_calls);
    }
}

TEST_F(DzelHelperTest, PostsFromOtherThreadsReachTheLibraryOnTheApplicationThreadInOrder)
{
    std::thread poster([&] {
        helper->postLoginShowEvent("wechat");
        helper->postUpdateUserId("100001");
        helper->postLoginFailEvent("wechat", "LoginFail");
        helper->postUpdateUserId("");
    });
    poster.join();
    EXPECT_TRUE(g_calls.empty());

    ASSERT_TRUE(waitForCalls(10));
    std::vector<std::string> expected = eventCalls("login_show", {"type=wechat"});
    expected.push_back("account 100001");
    for (const std::string& call : eventCalls("login_fail", {"type=wechat", "error_code=LoginFail"}, 2))
        expected.push_back(call);
    expected.push_back("account ");
    EXPECT_EQ(expected, g_calls);
    EXPECT_FALSE(g_offThread);
}

TEST_F(DzelHelperTest, AMissingFunctionIsNeverCalledAndTurnsOffOnlyWhatNeedsIt)
{
    // Posting needs all four of its functions.
    pFunc_Dc_SendInfoc = nullptr;
    helper->postLoginShowEvent("wechat");
    EXPECT_TRUE(g_calls.empty());
    pFunc_Dc_SendInfoc = fakeSend;
    pFunc_Dc_AddKeyValue = nullptr;
    helper->postLoginShowEvent("wechat");
    EXPECT_TRUE(g_calls.empty());
    // Account updates need only theirs.
    helper->postUpdateUserId("100001");
    EXPECT_EQ(std::vector<std::string>{"account 100001"}, g_calls);

    // As shipped nothing is bound: starting, posting and stopping do nothing.
    TearDown();
    helper->initDzelHelper();
    helper->postAppEndEvent(1);
    helper->postUpdateUserId("100001");
    helper->uninitDzelHelper();
    EXPECT_EQ(std::vector<std::string>{"account 100001"}, g_calls);
}
