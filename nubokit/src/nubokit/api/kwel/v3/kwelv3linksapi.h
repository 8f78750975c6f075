/*
 * Declares the share-link calls, which name a link in three ways: by link id, by the id of the
 * shared file, or by sid. Two private builders do the path work, memberRequest going through
 * linkRequest, so a change to the latter reaches both. Answers come through weak callbacks that
 * the class does not own, so the caller must keep the callback object alive until the answer
 * arrives.
 */
#ifndef NUBOKIT_API_KWEL_V3_KWELV3LINKSAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3LINKSAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3linksapi.h"

// The v3 share-link family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3LinksApi : public KwelBaseApi, public nubokit::IKwelV3LinksApi {
public:
    KwelV3LinksApi();
    ~KwelV3LinksApi() override;

    void getLinks(const nubokit::Session& session, int offset, int count, const std::string& filter,
                  std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::Link>>> callback) override;
    // The id is the shared file's, not the link's; both are strings, so the compiler cannot tell
    // them apart.
    void getLinkByFileId(const nubokit::Session& session, const std::string& fileId, bool includeMembers,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::Link>> callback) override;
    // Works as getLinkByFileId does, with a sid in the path and the code added to the query.
    void getLinkBySid(const nubokit::Session& session, const std::string& sid, bool includeMembers, const char* chkcode,
                      std::weak_ptr<nubokit::INuboCallback<nubokit::Link>> callback) override;
    // The two flags are sent differently: reset goes in the body whether true or false, while
    // includeMembers adds a field just when true.
    void createLink(const nubokit::Session& session, const std::string& fileId, bool reset, bool includeMembers,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::Link>> callback) override;
    // Null for period or unregisters leaves that field out of the request; a pointer to 0 or to an
    // empty list still sends it.
    void updateLink(const nubokit::Session& session, const std::string& linkId, const char* range,
                    const char* permission, const long long* period, const std::vector<std::string>* unregisters,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::Link>> callback) override;
    // Kept apart from updateLink, and answered with a ChkCodeInfo instead of a Link.
    void updateChkCode(const nubokit::Session& session, const std::string& linkId, const char* chkcode,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::ChkCodeInfo>> callback) override;
    // Ends in the same request as closeLink, to which it forwards.
    void quiteLink(const nubokit::Session& session, const std::string& linkId,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void closeLink(const nubokit::Session& session, const std::string& linkId,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // One permission covers the whole list; to give members different ones, make separate calls or
    // follow up with updateMemberPermission.
    void addMembers(const nubokit::Session& session, const std::string& linkId, const std::vector<long long>& userIds,
                    const char* chkcode, const char* permission,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::Member>>> callback) override;
    // Three strings in a row: swapping the two ids still compiles but addresses a different path.
    void updateMemberPermission(const nubokit::Session& session, const std::string& linkId, const std::string& memberId,
                                const std::string& permission,
                                std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteMember(const nubokit::Session& session, const std::string& linkId, const std::string& memberId,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The one call here that takes no session, so it can be made before a user has logged in.
    void getLinkUnLogin(const std::string& sid, std::weak_ptr<nubokit::INuboCallback<nubokit::Link>> callback) override;
    void getCreateInfo(const nubokit::Session& session,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::CreateInfo>> callback) override;

private:
    // "/api/v3/links/<id><suffix>", signed with the session's key pair.
    std::unique_ptr<SignReqBuilder> linkRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const char* idName, const std::string& id, const char* suffix = "");
    // "/api/v3/links/<link id>/members/<member id>".
    std::unique_ptr<SignReqBuilder> memberRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                  const std::string& linkId, const std::string& memberId);
};

#endif
