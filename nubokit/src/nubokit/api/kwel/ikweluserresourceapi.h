#ifndef NUBOKIT_API_KWEL_IKWELUSERRESOURCEAPI_H
#define NUBOKIT_API_KWEL_IKWELUSERRESOURCEAPI_H

// Files that the service keeps for one user under a resource type and a name (fonts, templates, ...):
// recording one whose content is already in an object store, listing a type, reading, deleting, and asking
// how to download one. The Kwel facade owns the object behind this interface and lends it out; callers never
// delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. The type, or the type, "/" and the name together, go into the path
// as one encoded segment ("font" and "a.ttf" give "font%2fa%2ettf"); an empty type or name sends nothing
// and reaches the callback as onFailed(0, "InvalidArgument", message). A reply that does not read as the
// result reaches onFailed(200, "", reply text). Every operation runs over the address list.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/resourceinfo.h"

namespace nubokit {

class Session;

class IKwelUserResourceApi {
public:
    // A resource to record. `type` names the path; every other field feeds the body member of its name,
    // texts left out when empty, `size` always, `commit_metas` as [{"commit_meta": text}, ...] when not
    // empty. `store`, `storid`, `file_meta` and `commit_metas` are what the upload to the store gave.
    struct CommitUserParam {
        std::string name;
        std::string type;
        std::string store;
        long long size = 0;
        std::string sha1;
        std::string storid;
        std::string file_meta;
        std::vector<std::string> commit_metas;
    };

    virtual ~IKwelUserResourceApi() = default;

    virtual void commitUserResource(const Session& session, const CommitUserParam& param,
                                    std::weak_ptr<INuboCallback<ResourceInfo>> callback) = 0;
    // None when the reply has no list "resources".
    virtual void dirUserResource(const Session& session, const std::string& type,
                                 std::weak_ptr<INuboCallback<std::vector<ResourceInfo>>> callback) = 0;
    virtual void getUserResource(const Session& session, const std::string& type, const std::string& name,
                                 std::weak_ptr<INuboCallback<ResourceInfo>> callback) = 0;
    virtual void deleteUserResource(const Session& session, const std::string& type, const std::string& name,
                                    std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The download descriptor read from the reply's root; `store`, when not empty, asks for that store.
    virtual void requestDownloadUserResource(const Session& session, const std::string& type, const std::string& name,
                                             const std::string& store,
                                             std::weak_ptr<INuboCallback<UnivDownloadInfo>> callback) = 0;
};

} // namespace nubokit

#endif
