/*
 * Defines the store names and picks, by the international mode read from NuboConfig, which of them
 * uploads offer and which text a v2 download asks for.
 */
#include "nubokit/store/storetype.h"

#include "nubokit/nuboconfig.h"

const std::string StoreType::BIGSX3_SX3 = "bigsx3_sx3";
const std::string StoreType::BIGSX3 = "bigsx3";
const std::string StoreType::SX3 = "sx3";
const std::string StoreType::JOVIRA = "jv";
const std::string StoreType::QI_NIU = "qn";
const std::string StoreType::AMAZON_S3 = "s3";
// Joins the names used outside international mode; `s3` is absent because downloadStoreType()
// returns it by itself.
const std::string StoreType::All = "bigsx3_sx3_qn_jv";

void StoreType::getSupportStores(std::vector<std::string>& stores)
{
    stores.clear();
    if (NuboConfig::instance()->isI18N()) {
        stores.push_back(AMAZON_S3);
        return;
    }
    stores.push_back(BIGSX3_SX3);
    stores.push_back(QI_NIU);
}

std::string StoreType::downloadStoreType()
{
    return NuboConfig::instance()->isI18N() ? AMAZON_S3 : All;
}
