/*
 * Declares the share-link operations behind IKwelLightlinkApi, with KwelBaseApi supplying request
 * building and sending. Most come in pairs, one taking a file id and one a sid, and the private
 * methods hold what a pair has in common. Results arrive through the weak callback, since no
 * public method returns a value.
 */
#ifndef NUBOKIT_API_KWEL_KWELLIGHTLINKAPI_H
#define NUBOKIT_API_KWEL_KWELLIGHTLINKAPI_H

#include "nubokit/api/kwel/ikwellightlinkapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The share-link family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
// A file id and a sid take the same place in a link's path, so each pair of operations shares one request.
class KwelLightlinkApi : public KwelBaseApi, public nubokit::IKwelLightlinkApi {
public:
    KwelLightlinkApi();
    ~KwelLightlinkApi() override;

    void getLightlinkByFileid(const nubokit::Session& session, const std::string& fileId,
                              std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>> callback) override;
    // Success of the callback is the whole answer; there is no record with details of the
    // membership.
    void judgeLightlinkAuthority(const nubokit::Session& session, const std::string& groupId, const std::string& userId,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The one operation here that yields several links; its range, filter and sorting come
    // together in the parameter record.
    void getLightlinks(const nubokit::Session& session, const GetLightlinkParam& param,
                       std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::LightlinkInfo>>> callback) override;
    void getLightlinkBySid(const nubokit::Session& session, const std::string& sid,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>> callback) override;
    // With omitEmptyChkcode set, the request carries no chkcode at all; otherwise it carries an
    // empty one. No other code can be chosen here.
    void createLightlink(const nubokit::Session& session, const std::string& fileId, bool omitEmptyChkcode,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>> callback) override;
    // The id and the chkcode are both strings, so swapping them compiles without complaint; the id
    // comes first.
    void receiveLightlinkByFileid(const nubokit::Session& session, const std::string& fileId,
                                  const std::string& chkcode,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>> callback) override;
    void receiveLightlinkBySid(const nubokit::Session& session, const std::string& sid, const std::string& chkcode,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>> callback) override;
    // Checks a code without receiving the link, which is a separate call with the code given
    // again.
    void verifyLightlinkChkcode(const nubokit::Session& session, const std::string& linkId, const std::string& chkcode,
                                std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // Takes no chkcode, unlike the receive operations.
    void
    requestDownloadLightlinkBySid(const nubokit::Session& session, const std::string& sid,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadInfo>> callback) override;
    void
    requestDownloadLightlinkByFileid(const nubokit::Session& session, const std::string& fileId,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadInfo>> callback) override;
    // Removes the link that belongs to the file; the request goes to the link's path, not to a
    // file path.
    void deleteLightlinkByFileid(const nubokit::Session& session, const std::string& fileId,
                                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteLightlinkBySid(const nubokit::Session& session, const std::string& sid,
                              std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The flag's sense is the reverse of createLightlink's: true sends the empty chkcode, false
    // leaves it out. The callback gets a text, not a LightlinkInfo.
    void updateLightlinkByFileid(const nubokit::Session& session, const std::string& fileId, bool sendEmptyChkcode,
                                 std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void updateLightlinkBySid(const nubokit::Session& session, const std::string& sid, bool sendEmptyChkcode,
                              std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;

private:
    // The requests that a file id and a sid share; `idName` names the id in a refusal.
    void receiveLightlinkByid(const nubokit::Session& session, const char* idName, const std::string& id,
                              const std::string& chkcode,
                              const std::weak_ptr<nubokit::INuboCallback<nubokit::LightlinkInfo>>& callback);
    // The path looks the same for both kinds of id, so idName has to match the id passed with it
    // or a refusal would name the wrong one.
    void deleteLightlinkByid(const nubokit::Session& session, const char* idName, const std::string& id,
                             const std::weak_ptr<nubokit::INuboCallbackVoid>& callback);
    // Passes the flag on with the same meaning as in the public pair, so neither caller may invert
    // it.
    void updateLightlinkByid(const nubokit::Session& session, const char* idName, const std::string& id,
                             bool sendEmptyChkcode, const std::weak_ptr<nubokit::INuboCallback<std::string>>& callback);
    // "/api/links/<id><suffix>"; `idName` names the id in a refusal.
    std::unique_ptr<SignReqBuilder> linkRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const char* idName, const std::string& id, const char* suffix = "");
};

#endif
