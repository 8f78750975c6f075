/*
 * Checks device records and the walk that collects them from a reply. The devs member is an
 * object, not an array, and each member's name becomes the id of the device stored under it.
 * Devices are appended to the caller's vector one by one, so earlier entries remain when a later
 * one fails.
 */
#include "nubokit/model/kwel/deviceinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::DeviceInfo;

namespace {

const std::string kDevice =
    R"({"ip":"10.0.0.2","name":"laptop","client_ver":"1.2.3","last_time":1600000000,"dev_type":"pc"})";

} // namespace

// The id is passed in by the caller because the device object itself has none.
TEST(DeviceInfo, OneDevice)
{
    const DeviceInfo device = DeviceInfo::fromJsonObject(*json(kDevice), "dev-1");
    EXPECT_EQ("dev-1", device.id);
    EXPECT_EQ("10.0.0.2", device.ip);
    EXPECT_EQ("laptop", device.name);
    EXPECT_EQ("1.2.3", device.client_ver);
    EXPECT_EQ(1600000000, device.last_time);
    EXPECT_EQ("pc", device.dev_type);
    // last_time accepts a whole number given as text and drops a fraction, so 42.9 becomes 42.
    EXPECT_EQ(42, DeviceInfo::fromJsonObject(*json(withMember(kDevice, "last_time", "\"42\"")), "d").last_time);
    EXPECT_EQ(42, DeviceInfo::fromJsonObject(*json(withMember(kDevice, "last_time", "42.9")), "d").last_time);
    expectRequiredKeys(kDevice,
                       {{"ip", "5", kNotString},
                        {"name", "5", kNotString},
                        {"client_ver", "1.2", kNotString},
                        {"last_time", "\"now\"", kNotInt64},
                        {"dev_type", "1", kNotString}},
                       [](const JsonQtValue& v) { DeviceInfo::fromJsonObject(v, "d"); });
}

// The reply lists b before a, yet a comes out first: the order follows the member names, not the
// text.
TEST(DeviceInfos, WalksDevsInMemberNameOrder)
{
    std::vector<DeviceInfo> devices;
    const auto reply =
        json(R"({"devs":{"b":)" + kDevice + R"(,"a":)" + withMember(kDevice, "name", "\"phone\"") + "}}");
    DeviceInfos::fromJsonObject(*reply, devices);
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ("a", devices[0].id);
    EXPECT_EQ("phone", devices[0].name);
    EXPECT_EQ("b", devices[1].id);
    DeviceInfo::fromJsonObject(*reply, devices);
    EXPECT_EQ(4u, devices.size()) << "the list form appends, through the same walk";

    // A devs member that is missing, null, empty or not an object adds nothing and does not fail.
    for (const char* empty : {"{}", R"({"devs":null})", R"({"devs":{}})", R"({"devs":[1]})", R"({"devs":"x"})"}) {
        SCOPED_TRACE(empty);
        std::vector<DeviceInfo> none;
        DeviceInfos::fromJsonObject(*json(empty), none);
        EXPECT_TRUE(none.empty());
    }

    // Device a is complete and b has a number as client_ver, so the read fails at b with a already
    // in the vector.
    std::vector<DeviceInfo> partial;
    EXPECT_EQ(kNotString, failureOf([&] {
                  DeviceInfos::fromJsonObject(
                      *json(R"({"devs":{"a":)" + kDevice + R"(,"b":)" + withMember(kDevice, "client_ver", "3") + "}}"),
                      partial);
              }));
    EXPECT_EQ(1u, partial.size()) << "devices before the failing one stay";
    // Inside devs the rules are strict again: a null device counts as missing, and an array is not
    // an object. The reply itself must also be an object.
    EXPECT_EQ(kMissingKey, failureOf([&] { DeviceInfos::fromJsonObject(*json(R"({"devs":{"a":null}})"), partial); }));
    EXPECT_EQ(kNotObject, failureOf([&] { DeviceInfos::fromJsonObject(*json(R"({"devs":{"a":[]}})"), partial); }));
    EXPECT_EQ(kNotObject, failureOf([&] { DeviceInfos::fromJsonObject(*json("[]"), partial); }));
}
