/*
 * Tests ResourceInfo, which is read from a "resource" wrapper or from the root, and
 * UserResourceInfos, which collects such records from an optional "resources" array. The same
 * expected fields are checked for every accepted shape of a single resource. The list test then
 * covers absent lists, mixed element shapes and what the caller's vector holds after an element
 * fails.
 */
#include "nubokit/model/kwel/resourceinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::ResourceInfo;

namespace {

// The three integers come in different forms: ctime is a plain number, mtime is text and reads as
// 901, and size is 12.9 and is cut to 12.
const std::string kResource = R"({"id":"r1","userid":"u1","sha1":"da39a3ee","storid":"st1","ctime":900,"mtime":"901",)"
                              R"("size":12.9,"type":"font","name":"a.ttf","store":"ks3"})";

std::vector<ResourceInfo> readList(const std::string& reply)
{
    std::vector<ResourceInfo> resources;
    UserResourceInfos::fromJsonObject(*json(reply), resources);
    return resources;
}

} // namespace

TEST(ResourceInfo, TenRequiredKeysFromTheResourceWrapperOrTheRoot)
{
    // The shapes are a bare resource, a wrapped one whose outer id must be ignored, and a null
    // wrapper that falls back to the root.
    for (const std::string& reply :
         {kResource, R"({"id":"outer","resource":)" + kResource + "}", withMember(kResource, "resource", "null")}) {
        SCOPED_TRACE(reply.substr(0, 20));
        const ResourceInfo resource = ResourceInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("r1", resource.id);
        EXPECT_EQ("u1", resource.userid);
        EXPECT_EQ("da39a3ee", resource.sha1);
        EXPECT_EQ("st1", resource.storid);
        EXPECT_EQ(900, resource.ctime);
        EXPECT_EQ(901, resource.mtime);
        EXPECT_EQ(12, resource.size);
        EXPECT_EQ("font", resource.type);
        EXPECT_EQ("a.ttf", resource.name);
        EXPECT_EQ("ks3", resource.store);
    }
    // A JSON boolean is accepted as an integer, with true giving 1.
    EXPECT_EQ(1, ResourceInfo::fromJsonObject(*json(withMember(kResource, "size", "true"))).size);
    // A fraction is refused when it is written as text: "12.5" fails for size although the number
    // 12.9 in the fixture is accepted.
    expectRequiredKeys(kResource,
                       {{"id", "1", kNotString},
                        {"userid", "1", kNotString},
                        {"sha1", "[]", kNotString},
                        {"storid", "{}", kNotString},
                        {"ctime", "\"9.5\"", kNotInt64},
                        {"mtime", "[]", kNotInt64},
                        {"size", "\"12.5\"", kNotInt64},
                        {"type", "1", kNotString},
                        {"name", "true", kNotString},
                        {"store", "1", kNotString}},
                       [](const JsonQtValue& v) { ResourceInfo::fromJsonObject(v); });
    EXPECT_EQ(kNotObject, failureOf([] { ResourceInfo::fromJsonObject(*json(R"({"resource":"r1"})")); }));
}

TEST(UserResourceInfos, OptionalResourcesList)
{
    // None of these replies holds a filled "resources" array, and they read as no resources
    // without failing, even when the root is itself an array.
    for (const char* reply : {"{}", R"({"resources":null})", R"({"resources":{}})", R"({"resources":[]})", "[]"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(readList(reply).empty());
    }
    // The middle element carries its own wrapper, so wrapped and bare resources can be mixed in
    // one list and keep their order.
    const std::vector<ResourceInfo> three =
        readList(R"({"resources":[)" + withMember(kResource, "id", "\"a\"") + "," + R"({"resource":)" +
                 withMember(kResource, "id", "\"b\"") + "}," + withMember(kResource, "id", "\"c\"") + "]}");
    ASSERT_EQ(3u, three.size());
    EXPECT_EQ("a", three[0].id);
    EXPECT_EQ("b", three[1].id);
    EXPECT_EQ("c", three[2].id);

    // Starts with one default element to show that the reader appends. The reply's first resource
    // is added before the second one fails for lack of a name, so the vector ends with 1 + 1 = 2
    // elements: a failure does not roll back what was already appended.
    std::vector<ResourceInfo> resources(1);
    const std::string secondBad = R"({"resources":[)" + kResource + "," + withMember(kResource, "name", nullptr) + "]}";
    EXPECT_EQ(kMissingKey, failureOf([&] { UserResourceInfos::fromJsonObject(*json(secondBad), resources); }));
    ASSERT_EQ(2u, resources.size()) << "appended after what the list held, up to the failing element";
    EXPECT_EQ("r1", resources[1].id);
}
