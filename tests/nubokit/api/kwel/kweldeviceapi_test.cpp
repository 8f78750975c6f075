// The device family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kweldeviceapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using operationtest::adaSession;
using operationtest::heardFromVoid;

namespace nk = nubokit;

namespace {

// Joins three fields so that one expected string checks the id, name and type of a device
// together.
std::string deviceOf(const nk::DeviceInfo& device)
{
    return device.id + ":" + device.name + ":" + device.dev_type;
}

std::string deviceId(const nk::DeviceInfo& device)
{
    return device.id;
}

class KwelDeviceApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelDeviceApi api;
    // The lambdas in the tests capture this and api by reference through the fixture, which
    // outlives their calls.
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelDeviceApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // The run callables must be repeatable: runCases calls them against the working emulator and
    // again with connections broken. A bare "ok:" is a success that carries no value.
    const std::vector<Case> cases = {
        {"devices in the order of their ids",
         "KwelDeviceApi.dirDevices",
         "callback",
         list(deviceOf, [&](auto cb) { api.dirDevices(ada, cb); }),
         {},
         "",
         "",
         "ok:dev-a:Ada's phone:android,dev-b:Grace's laptop:pc"},
        {"delete one",
         "KwelDeviceApi.deleteDevice",
         "callback",
         none([&](auto cb) { api.deleteDevice(ada, "dev-a", cb); }),
         {},
         "devid=dev-a",
         "",
         "ok:"},
        {"an id with a space and a full stop: lower-case escapes",
         "KwelDeviceApi.deleteDevice",
         "callback",
         none([&](auto cb) { api.deleteDevice(ada, "dev a.1", cb); }),
         {},
         "devid=dev%20a%2e1",
         "",
         "ok:"},
        {"an empty id is left out",
         "KwelDeviceApi.deleteDevice",
         "callback",
         none([&](auto cb) { api.deleteDevice(ada, "", cb); }),
         {},
         "",
         "",
         "ok:"},
    };
    // The set names the API whose rows must all be covered, so a new KwelDeviceApi row or form
    // fails here until it has a case.
    runCases(cases, {"KwelDeviceApi"});
}

TEST_F(KwelDeviceApiTest, AnIdWithQuerySyntaxArrivesIntact)
{
    runTextCases({
        {"device id", "devid",
         [&](const std::string& text) { return heardFromVoid([&](auto cb) { api.deleteDevice(ada, text, cb); }); }},
    });
}

TEST_F(KwelDeviceApiTest, DevicesOnlyFromAnObject)
{
    // One callable serves all the replies below; only the canned body changes between them.
    auto listed = list(deviceId, [&](auto cb) { api.dirDevices(ada, cb); });
    // An array under devs gives an empty list even though its element lacks a name, whereas an
    // object is read device by device and one incomplete entry fails everything. In
    // "failed:200||*" the result is empty and the star leaves the message unchecked.
    runReplyCases({
        {"no devices member", "/api/devices", R"({"result":"ok"})", listed, "ok:"},
        {"an empty object", "/api/devices", R"({"devs":{}})", listed, "ok:"},
        {"an array", "/api/devices", R"({"devs":[{"ip":"1"}]})", listed, "ok:"},
        {"a device without its name fails the whole list", "/api/devices",
         R"({"devs":{"a":{"ip":"1","name":"n","client_ver":"1","last_time":1,"dev_type":"pc"},"b":{"ip":"1"}}})",
         listed, "failed:200||*"},
    });
}
