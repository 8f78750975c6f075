#ifndef NUBOKIT_API_KWEL_V3_IKWELV3LINKSAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3LINKSAPI_H

// v3 share links: a file reachable through a share id and, where the link has one, an access code. Listing
// the user's links, reading one by file or share id, creating, changing and removing links, setting the
// access code, the people admitted to a link, a link's public information without a session, and how many
// links the user may still make. The Kwel facade owns the object behind this interface and lends it out;
// callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A link, file, share or member id goes into the path as one
// percent-encoded segment; "", "." and ".." send nothing and reach the callback as
// onFailed(0, "InvalidArgument", message). A null pointer leaves its value out; an empty text behind a
// pointer is sent empty. Access codes are masked in the SDK's logs and dumps. The link records read
// leniently; a reply fails (onFailed(200, "", reply text)) only for a link whose "user_acl" is present but
// not a full set of flags.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/links.h"

namespace nubokit {

class Session;

class IKwelV3LinksApi {
public:
    virtual ~IKwelV3LinksApi() = default;

    // A page of the user's links; an empty filter is left out.
    virtual void getLinks(const Session& session, int offset, int count, const std::string& filter,
                          std::weak_ptr<INuboCallback<std::vector<Link>>> callback) = 0;
    virtual void getLinkByFileId(const Session& session, const std::string& fileId, bool includeMembers,
                                 std::weak_ptr<INuboCallback<Link>> callback) = 0;
    virtual void getLinkBySid(const Session& session, const std::string& sid, bool includeMembers, const char* chkcode,
                              std::weak_ptr<INuboCallback<Link>> callback) = 0;
    virtual void createLink(const Session& session, const std::string& fileId, bool reset, bool includeMembers,
                            std::weak_ptr<INuboCallback<Link>> callback) = 0;
    // Each value is sent only when its pointer is not null; with none the request has no body. The pointed-to
    // values are read before the operation returns.
    virtual void updateLink(const Session& session, const std::string& linkId, const char* range,
                            const char* permission, const long long* period,
                            const std::vector<std::string>* unregisters,
                            std::weak_ptr<INuboCallback<Link>> callback) = 0;
    virtual void updateChkCode(const Session& session, const std::string& linkId, const char* chkcode,
                               std::weak_ptr<INuboCallback<ChkCodeInfo>> callback) = 0;
    // Removes the link: the same request as closeLink.
    virtual void quiteLink(const Session& session, const std::string& linkId,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void closeLink(const Session& session, const std::string& linkId,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // An empty id list is sent as [].
    virtual void addMembers(const Session& session, const std::string& linkId, const std::vector<long long>& userIds,
                            const char* chkcode, const char* permission,
                            std::weak_ptr<INuboCallback<std::vector<Member>>> callback) = 0;
    virtual void updateMemberPermission(const Session& session, const std::string& linkId, const std::string& memberId,
                                        const std::string& permission, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void deleteMember(const Session& session, const std::string& linkId, const std::string& memberId,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // A public read: sent unsigned, naming no user.
    virtual void getLinkUnLogin(const std::string& sid, std::weak_ptr<INuboCallback<Link>> callback) = 0;
    virtual void getCreateInfo(const Session& session, std::weak_ptr<INuboCallback<CreateInfo>> callback) = 0;
};

} // namespace nubokit

#endif
