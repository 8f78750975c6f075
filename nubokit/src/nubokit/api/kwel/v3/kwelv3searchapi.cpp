/*
 * Searches users and files on the drive server and sends the request for the file-search switch.
 * Text goes into the query through addQueryText, numbers and flags through the builder's own
 * addParameter. The user search delivers a plain vector, while the file search delivers one result
 * object.
 */
#include "nubokit/api/kwel/v3/kwelv3searchapi.h"

#include "nubokit/nuboconfig.h"

namespace nk = nubokit;

KwelV3SearchApi::KwelV3SearchApi() = default;

KwelV3SearchApi::~KwelV3SearchApi() = default;

std::string KwelV3SearchApi::getServer()
{
    return NuboConfig::instance()->getDriveServer();
}

void KwelV3SearchApi::searchUsers(const nk::Session& session, const std::string& q, int from, int size,
                                  std::weak_ptr<nk::INuboCallback<std::vector<nk::SearchUserInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/search/users");
    // addQueryText takes the builder as an argument and is not one of its methods, so it stands
    // outside the call chain.
    addQueryText(*builder, "q", q);
    builder->addParameter("from", from).addParameter("size", size);
    // SearchUserInfos is the type named for the answer; the callback gets its entries as a vector
    // of SearchUserInfo.
    sendList<nk::SearchUserInfos>(*builder, Targets::Default, callback);
}

void KwelV3SearchApi::searchFiles(const nk::Session& session, const SearchFileParam& param,
                                  std::weak_ptr<nk::INuboCallback<nk::SearchFilesResult>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/search/files");
    addQueryText(*builder, "searchname", param.searchname);
    builder->addParameter("offset", param.offset)
        .addParameter("count", param.count)
        .addParameter("nameonly", param.nameonly);
    // The chain is broken here and taken up again below so that the parameters keep this order.
    addQueryText(*builder, "sort_by", param.sort_by);
    addQueryText(*builder, "order", param.order);
    builder->addParameter("include_file", param.include_file).addParameter("include_folder", param.include_folder);
    addQueryText(*builder, "include_exts", param.include_exts);
    // SearchFilesResult is a single object, hence sendRecord and not sendList as in searchUsers.
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3SearchApi::searchFileSwitch(const nk::Session& session,
                                       std::weak_ptr<nk::INuboCallback<nk::SearchSwitchInfo>> callback)
{
    // A PUT without a body: the method takes no on or off value, and the callback receives a
    // SearchSwitchInfo.
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/v3/search/files/switch");
    sendRecord(*builder, Targets::Default, callback);
}
