/*
 * Searches files, files within one group, and roaming infos. The two file searches differ in their
 * path and share addFileQuery, so a new file filter belongs there; the roaming search writes its
 * own query because its field names and sort fields differ. All three deliver lists.
 */
#include "nubokit/api/kwel/kwelsearchapi.h"

namespace nk = nubokit;

KwelSearchApi::KwelSearchApi() = default;

KwelSearchApi::~KwelSearchApi() = default;

void KwelSearchApi::searchFiles(const nk::Session& session, const SearchFileParam& param,
                                std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files/search");
    addFileQuery(*builder, param);
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

void KwelSearchApi::searchGroupFiles(const nk::Session& session, const std::string& groupId,
                                     const SearchFileParam& param,
                                     std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfo>>> callback)
{
    // For group "g7" the path is "/api/groups/g7/files/search".
    auto builder = itemRequest(session, SignReqBuilder::GET, "/api/groups", "groupId", groupId, "/files/search");
    addFileQuery(*builder, param);
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

void KwelSearchApi::searchRoamingInfos(const nk::Session& session, const SearchRoamingParam& param,
                                       std::weak_ptr<nk::INuboCallback<std::vector<nk::RoamingInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/roaminginfos/search");
    // The search text is "name" here but "searchname" in the file searches, so the two queries
    // cannot share a helper as they stand.
    builder->addParameter("name", param.name).addParameter("exts", join(param.exts, ','));
    builder->addQueryValue("app_type", param.app_type);
    builder->addParameter("sort_time", param.sort_time).addParameter("offset", param.offset);
    builder->addParameter("count", param.count);
    sendList<RoamingInfos>(*builder, Targets::Default, callback);
}

void KwelSearchApi::addFileQuery(SignReqBuilder& builder, const SearchFileParam& param) const
{
    // The extensions become one comma-separated value: "doc" and "txt" go out as "doc,txt". An
    // extension that itself held a comma would read as two.
    builder.addParameter("searchname", param.searchname).addParameter("exts", join(param.exts, ','));
    builder.addParameter("offset", param.offset).addParameter("count", param.count);
    builder.addQueryValue("orderby", param.orderby).addQueryValue("order", param.order);
}
