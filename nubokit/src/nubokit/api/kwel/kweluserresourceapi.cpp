/*
 * Sends the requests that commit, list, read, delete and download a user's stored resources. Every
 * method gets its builder from resourceRequest, which checks and encodes the path, then adds any
 * body or query values and passes it to a sender with Targets::IpList. A resource is addressed by
 * its type and name together.
 */
#include "nubokit/api/kwel/kweluserresourceapi.h"

#include "utils/codec.h"

namespace nk = nubokit;

KwelUserResourceApi::KwelUserResourceApi() = default;

KwelUserResourceApi::~KwelUserResourceApi() = default;

void KwelUserResourceApi::commitUserResource(const nk::Session& session, const CommitUserParam& param,
                                             std::weak_ptr<nk::INuboCallback<nk::ResourceInfo>> callback)
{
    // The null name keeps the path at the type; the new resource's name travels in the body
    // instead.
    auto builder = resourceRequest(session, SignReqBuilder::POST, param.type, nullptr);
    builder->addBody("name", param.name).addBody("size", param.size).addBody("sha1", param.sha1);
    builder->addBody("store", param.store).addBody("storid", param.storid).addBody("file_meta", param.file_meta);
    builder->addBody("commit_metas", "commit_meta", param.commit_metas);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelUserResourceApi::dirUserResource(const nk::Session& session, const std::string& type,
                                          std::weak_ptr<nk::INuboCallback<std::vector<nk::ResourceInfo>>> callback)
{
    // With no name the path ends at the type, which asks for the list of that type's resources.
    auto builder = resourceRequest(session, SignReqBuilder::GET, type, nullptr);
    sendList<UserResourceInfos>(*builder, Targets::IpList, callback);
}

void KwelUserResourceApi::getUserResource(const nk::Session& session, const std::string& type, const std::string& name,
                                          std::weak_ptr<nk::INuboCallback<nk::ResourceInfo>> callback)
{
    auto builder = resourceRequest(session, SignReqBuilder::GET, type, &name);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelUserResourceApi::deleteUserResource(const nk::Session& session, const std::string& type,
                                             const std::string& name, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = resourceRequest(session, SignReqBuilder::DELETE, type, &name);
    sendVoid(*builder, Targets::IpList, callback);
}

void KwelUserResourceApi::requestDownloadUserResource(const nk::Session& session, const std::string& type,
                                                      const std::string& name, const std::string& store,
                                                      std::weak_ptr<nk::INuboCallback<nk::UnivDownloadInfo>> callback)
{
    // Same path as getUserResource plus "/download"; that suffix alone separates the two GET
    // requests, the query values only refine this one.
    auto builder = resourceRequest(session, SignReqBuilder::GET, type, &name, "/download");
    builder->addParameter("isblocks", 1).addParameter("store", store);
    sendRecord(*builder, Targets::IpList, callback);
}

std::unique_ptr<SignReqBuilder> KwelUserResourceApi::resourceRequest(const nk::Session& session,
                                                                     SignReqBuilder::Req verb, const std::string& type,
                                                                     const std::string* name, const char* suffix)
{
    auto builder = createBuilder(session, verb);
    // An empty type would ask for the collection itself, an empty name for a resource without one; "." and
    // "..", encoded after the "/" of type and name, would be read as steps by a peer that normalises paths.
    builder->refusePathId("type", type);
    std::string piece = type;
    // Null and empty differ: null means the type alone is addressed, while an empty name still
    // goes through refusePathId. The pointer is read only during this call.
    if (name) {
        builder->refusePathId("name", *name);
        piece += "/" + *name;
    }
    // Only the caller's part is encoded. For type "font", name "a b" and suffix "/download",
    // "font/a b" is encoded in one go, while prefix and suffix are added as they stand and keep
    // their slashes.
    builder->addPath("/api/user_resources/").addPath(nk::urlEncode(piece)).addPath(suffix);
    return builder;
}
