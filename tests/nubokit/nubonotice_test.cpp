// The notice facade from the module's factory: what it lends out and where its requests go.
#include <gtest/gtest.h>

#include <memory>

#include "nubokit/api/notice/inubonoticeapi.h"
#include "nubokit/inubonotice.h"
#include "nubokit/model/notice/noticeconfig.h"
#include "nubokitmodule.h"

#include "api/operationtest.h"

using namespace operationtest;

namespace {

class NuboNoticeTest : public OperationTest {};

} // namespace

TEST_F(NuboNoticeTest, TheFactoryMakesAFacadeThatLendsOneApiForItsLife)
{
    std::unique_ptr<nubokit::INuboNotice> facade = GetNuboModule()->createNuboNotice();
    ASSERT_NE(nullptr, facade);
    nubokit::INuboNoticeApi* api = facade->getNoticeApi();
    ASSERT_NE(nullptr, api);
    EXPECT_EQ(api, facade->getNoticeApi());

    std::unique_ptr<nubokit::INuboNotice> other = GetNuboModule()->createNuboNotice();
    EXPECT_NE(api, other->getNoticeApi());

    // Calls through the lent pointer reach the notice server.
    const std::string heard = heardFrom<nubokit::NoticeConfig>(
        [](const nubokit::NoticeConfig& config) { return std::to_string(config.result); },
        [&](auto cb) { api->getSetting("sid-ada-0001", 1, "g", nullptr, cb); });
    EXPECT_EQ("ok:0", heard);
    ASSERT_EQ(1u, emulator->requests("notice").size());
    EXPECT_EQ("/p/setting?app_id=1&group=g", emulator->requests("notice")[0].target);
}
