// The store names and the store lists, in both modes; the mode follows the Kwel server at every call.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nubokit/nuboconfig.h"
#include "nubokit/store/storetype.h"
#include "support/nubokittest.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

namespace {

TEST(StoreType, NamesAndListsInBothModes)
{
    EXPECT_EQ("bigsx3_sx3", StoreType::BIGSX3_SX3);
    EXPECT_EQ("bigsx3", StoreType::BIGSX3);
    EXPECT_EQ("sx3", StoreType::SX3);
    EXPECT_EQ("jv", StoreType::JOVIRA);
    EXPECT_EQ("qn", StoreType::QI_NIU);
    EXPECT_EQ("s3", StoreType::AMAZON_S3);
    EXPECT_EQ("bigsx3_sx3_qn_jv", StoreType::All);

    testsupport::TempDir dir;
    ASSERT_TRUE(Deployment::loadFrom(dir.writeFile(
        "deployment.json",
        R"({"servers": {"kwel": "https://kwel.localhost:8444", "kwelI18n": "https://drive-intl.kwel.localhost:8445"}})")));
    auto kwel = std::make_shared<nubokittest::KwelServer>("https://kwel.localhost:8444");
    NuboConfig::instance()->setKwelContext(kwel);

    // A vector that already holds entries keeps only the fresh list.
    std::vector<std::string> stores{"left over"};
    StoreType::getSupportStores(stores);
    EXPECT_EQ((std::vector<std::string>{"bigsx3_sx3", "qn"}), stores);
    EXPECT_EQ("bigsx3_sx3_qn_jv", StoreType::downloadStoreType());

    // International: the next call follows the changed server.
    kwel->server = "https://drive-intl.kwel.localhost:8445";
    StoreType::getSupportStores(stores);
    EXPECT_EQ((std::vector<std::string>{"s3"}), stores);
    EXPECT_EQ("s3", StoreType::downloadStoreType());

    kwel->server = "https://kwel.localhost:8444";
    StoreType::getSupportStores(stores);
    EXPECT_EQ((std::vector<std::string>{"bigsx3_sx3", "qn"}), stores);
    NuboConfig::instance()->setKwelContext(std::weak_ptr<nubokit::INuboKwelContext>());
}

} // namespace
