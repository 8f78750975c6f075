// The Kwel facade from the module's factory: what it lends out and where its requests go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/ikweldeviceapi.h"
#include "nubokit/api/kwel/ikwelfileapi.h"
#include "nubokit/api/kwel/ikwelfolderapi.h"
#include "nubokit/api/kwel/ikwelgroupapi.h"
#include "nubokit/api/kwel/ikwellightlinkapi.h"
#include "nubokit/api/kwel/ikwelloginapi.h"
#include "nubokit/api/kwel/ikwelmessageapi.h"
#include "nubokit/api/kwel/ikwelnoteapi.h"
#include "nubokit/api/kwel/ikwelopversionapi.h"
#include "nubokit/api/kwel/ikwelremarkapi.h"
#include "nubokit/api/kwel/ikwelroamingapi.h"
#include "nubokit/api/kwel/ikwelsearchapi.h"
#include "nubokit/api/kwel/ikweluserinfoapi.h"
#include "nubokit/api/kwel/ikweluserresourceapi.h"
#include "nubokit/api/kwel/v3/ikwelv3corpapi.h"
#include "nubokit/api/kwel/v3/ikwelv3fileapi.h"
#include "nubokit/api/kwel/v3/ikwelv3filelabelsapi.h"
#include "nubokit/api/kwel/v3/ikwelv3groupapi.h"
#include "nubokit/api/kwel/v3/ikwelv3historyapi.h"
#include "nubokit/api/kwel/v3/ikwelv3linksapi.h"
#include "nubokit/api/kwel/v3/ikwelv3readmemoapi.h"
#include "nubokit/api/kwel/v3/ikwelv3recycleapi.h"
#include "nubokit/api/kwel/v3/ikwelv3roamingapi.h"
#include "nubokit/api/kwel/v3/ikwelv3searchapi.h"
#include "nubokit/api/privilege/inuboprivilegeapi.h"
#include "nubokit/inubocontext.h"
#include "nubokit/inubofile.h"
#include "nubokit/inubokwel.h"
#include "nubokitmodule.h"
#include "support/nubokittest.h"

#include "api/kwel/kwelfamilytest.h"

namespace nk = nubokit;

namespace {

// Every object the facade lends out, in the order of its getters.
std::vector<const void*> lentBy(nk::INuboKwel& facade)
{
    // Plain addresses let objects of unrelated interfaces stand in one list. Two lists can be
    // compared by index because the getters are called in the same order each time.
    return {facade.getDeviceApi(),       facade.getFileApi(),         facade.getFolderApi(),    facade.getGroupApi(),
            facade.getLightlinkApi(),    facade.getLoginApi(),        facade.getMessageApi(),   facade.getNoteApi(),
            facade.getOpversionApi(),    facade.getRemarkApi(),       facade.getRoamingApi(),   facade.getSearchApi(),
            facade.getUserInfoApi(),     facade.getUserResourceApi(), facade.getV3CorpApi(),    facade.getFileV3Api(),
            facade.getV3FileLabelsApi(), facade.getGroupV3Api(),      facade.getV3HistoryApi(), facade.getV3LinksApi(),
            facade.getV3ReadMemoApi(),   facade.getRecycleApi(),      facade.getV3RoamingApi(), facade.getV3SearchApi(),
            facade.getPrivilegeApi(),    facade.getNuboFile()};
}

class NuboKwelTest : public kweltest::KwelApiTest {
protected:
    void TearDown() override
    {
        // An empty weak pointer unsets the context a test may have installed, so it does not reach
        // the next test. This runs before the base fixture takes down its own setup.
        NuboConfig::instance()->setKwelContext(std::weak_ptr<nk::INuboKwelContext>());
        KwelApiTest::TearDown();
    }
};

} // namespace

TEST_F(NuboKwelTest, TheFactoryMakesAFacadeThatLendsEachApiForItsLife)
{
    std::unique_ptr<nk::INuboKwel> facade = GetNuboModule()->createNuboKwel();
    // Both facades stay alive through all comparisons, so differing addresses really mean separate
    // objects, and an equal one could not come from reused memory.
    std::unique_ptr<nk::INuboKwel> other = GetNuboModule()->createNuboKwel();
    ASSERT_NE(nullptr, facade);
    ASSERT_NE(nullptr, other);

    const std::vector<const void*> lent = lentBy(*facade);
    const std::vector<const void*> again = lentBy(*facade);
    const std::vector<const void*> others = lentBy(*other);
    // Has to be changed together with the list in lentBy when a getter is added there.
    ASSERT_EQ(26u, lent.size());
    for (size_t i = 0; i < lent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(nullptr, lent[i]);
        // Asking again must give the same object, so a caller may keep the pointer while the
        // facade lives; the other facade must lend a different one.
        EXPECT_EQ(lent[i], again[i]);
        EXPECT_NE(lent[i], others[i]);
    }
}

TEST_F(NuboKwelTest, TheHistoryAndSearchFamiliesGoToTheDriveTheOthersToTheServerOfTheMoment)
{
    // Made before the application names its servers.
    std::unique_ptr<nk::INuboKwel> facade = GetNuboModule()->createNuboKwel();
    const nk::Session ada = operationtest::adaSession();
    // Each entry holds a request, the path and query the server should receive, and whether it
    // belongs to the drive. The lambdas refer to facade and ada by reference, so both must outlive
    // the table.
    const struct {
        const char* name;
        std::function<std::string()> call;
        std::string target;
        bool drive;
    } calls[] = {
        {"v3 histories",
         [&] {
             // heardOf supplies the callback for the result type named, and the generic lambda
             // passes it on to the API call.
             return kweltest::heardOf<std::vector<nk::FileHistoryInfo>>([&](auto cb) {
                 facade->getV3HistoryApi()->getFileHistories(ada, "200001", "", nullptr, nullptr, cb);
             });
         },
         "/api/v3/files/200001/histories", true},
        {"v3 search",
         [&] {
             return kweltest::heardOf<nk::SearchSwitchInfo>(
                 [&](auto cb) { facade->getV3SearchApi()->searchFileSwitch(ada, cb); });
         },
         "/api/v3/search/files/switch", true},
        {"v3 files",
         [&] {
             return kweltest::heardOf<nk::FileInfoV3>(
                 [&](auto cb) { facade->getFileV3Api()->getFileInfo(ada, "300001", "200001", cb); });
         },
         "/api/v3/groups/300001/files/200001", false},
        {"v3 links",
         [&] {
             return kweltest::heardOf<std::vector<nk::Link>>(
                 [&](auto cb) { facade->getV3LinksApi()->getLinks(ada, 0, 20, "", cb); });
         },
         "/api/v3/links?offset=0&count=20", false},
    };

    // The deployment's servers, then the document service on the international host and the drive on the
    // document service's host: the context, set after the facade was made, decides the next requests.
    auto context = std::make_shared<nubokittest::KwelServer>(emulator->url("kwelI18n"));
    context->drive = emulator->url("kwel");
    // The first round runs without a context, on the deployment's servers. The context is set at
    // the end of that round, so the second one uses the swapped hosts through the same facade.
    for (const char* kwelRole : {"kwel", "kwelI18n"}) {
        // In the first round drive requests are expected at "drive", in the second at "kwel". The
        // std::string makes this a comparison of text and not of pointers.
        const std::string driveRole = kwelRole == std::string("kwel") ? "drive" : "kwel";
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(kwelRole) + " " + c.name);
            // Forgets the requests of the previous call, so the count of one below belongs to this
            // call alone.
            emulator->clearRequests();
            // The outcome is ignored, since only the place where the request arrived matters here.
            c.call();
            // In the second round, for example, v3 search is expected at "kwel" and v3 links at
            // "kwelI18n".
            const std::string role = c.drive ? driveRole : kwelRole;
            const auto received = emulator->requests(role);
            ASSERT_EQ(1u, received.size()) << "to " << role;
            EXPECT_EQ(c.target, received[0].target);
        }
        // Set again after the second round too, where it no longer affects any check.
        NuboConfig::instance()->setKwelContext(context);
    }
}

// A facade that goes while its calls wait for their replies: the calls belong to the pool, not to the facade,
// and each callback still hears its one outcome.
TEST_F(NuboKwelTest, AFacadeDestroyedWhileItsCallsAreInFlightDeliversEveryCallback)
{
    // Holds back replies under /api/ for a second, long enough for the block below to end while
    // the calls still wait.
    testsupport::FaultRule slow = testsupport::faultRule("kwel", "/api/", "delay");
    slow.prefix = true;
    slow.delayMs = 1000;
    emulator->clearRequests();
    emulator->addFault(slow);

    const nk::Session ada = operationtest::adaSession();
    // The recorders are created outside the block and so outlive the facade. The first argument
    // makes the calls asynchronous; inline calls would be finished before the facade goes.
    auto file = std::make_shared<operationtest::Recorder<nk::FileInfoV3>>(
        true, [](const nk::FileInfoV3&) { return std::string("a file"); });
    auto links = std::make_shared<operationtest::Recorder<std::vector<nk::Link>>>(
        true, [](const std::vector<nk::Link>& list) { return std::to_string(list.size()); });
    auto removed = std::make_shared<operationtest::VoidRecorder>(true);
    auto devices = std::make_shared<operationtest::Recorder<std::vector<nk::DeviceInfo>>>(
        true, [](const std::vector<nk::DeviceInfo>& list) { return std::to_string(list.size()); });
    {
        // Destroyed at the end of this block, directly after the fourth call has been handed over.
        std::unique_ptr<nk::INuboKwel> facade = GetNuboModule()->createNuboKwel();
        facade->getFileV3Api()->getFileInfo(ada, "300001", "200001", file);
        facade->getV3LinksApi()->getLinks(ada, 0, 20, "", links);
        facade->getUserResourceApi()->deleteUserResource(ada, "font", "a.ttf", removed);
        facade->getDeviceApi()->dirDevices(ada, devices);
    }
    // Each outcome is heard once, as a reply of the server: the requests went out and were answered.
    for (operationtest::Outcome* outcome : {&file->outcome, &links->outcome, &removed->outcome, &devices->outcome}) {
        const std::string line = outcome->line();
        // Success or failure makes no difference here; what counts is that an outcome arrived at
        // all.
        EXPECT_NE("(nothing heard)", line);
        EXPECT_EQ(std::string::npos, line.find("reports")) << line;
    }
    // One request for each of the four calls: none was dropped when the facade went, and none was
    // sent twice.
    EXPECT_EQ(4u, emulator->requests("kwel").size());
    // Removes the delay, so it cannot slow down requests made after this test.
    emulator->clearFaults();
}
