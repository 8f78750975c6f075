#ifndef NUBOKIT_API_KWEL_IKWELLIGHTLINKAPI_H
#define NUBOKIT_API_KWEL_IKWELLIGHTLINKAPI_H

// Share links: reading, listing, creating, receiving, checking and deleting them, changing a link's access
// code, fetching the shared file's download address, and checking a user against a group's members. The
// Kwel facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, as IKwelGroupApi
// describes. A link is addressed by its own id (sid) or by its file's id; either goes into the path as one
// percent-encoded segment, and "", "." and ".." send nothing and reach onFailed(0, "InvalidArgument",
// message). An access code is sent only when it is not empty. Access codes are secrets: the task log
// masks them.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/lightlinkinfo.h"

namespace nubokit {

class Session;

class IKwelLightlinkApi {
public:
    // The page of getLightlinks. A null pointer or an empty text is left out of the query; the pointed-to
    // numbers are read before the operation returns.
    struct GetLightlinkParam {
        const long long* offset = nullptr;
        const long long* count = nullptr;
        std::string filter;
        std::string orderby;
        std::string order;
    };

    virtual ~IKwelLightlinkApi() = default;

    virtual void getLightlinkByFileid(const Session& session, const std::string& fileId,
                                      std::weak_ptr<INuboCallback<LightlinkInfo>> callback) = 0;
    // Succeeds when the service accepts the user as a member of the group; an empty user id is left out.
    virtual void judgeLightlinkAuthority(const Session& session, const std::string& groupId, const std::string& userId,
                                         std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void getLightlinks(const Session& session, const GetLightlinkParam& param,
                               std::weak_ptr<INuboCallback<std::vector<LightlinkInfo>>> callback) = 0;
    virtual void getLightlinkBySid(const Session& session, const std::string& sid,
                                   std::weak_ptr<INuboCallback<LightlinkInfo>> callback) = 0;
    // Sends an empty access code unless `omitEmptyChkcode` is set; what the service makes of it is its own.
    virtual void createLightlink(const Session& session, const std::string& fileId, bool omitEmptyChkcode,
                                 std::weak_ptr<INuboCallback<LightlinkInfo>> callback) = 0;
    virtual void receiveLightlinkByFileid(const Session& session, const std::string& fileId, const std::string& chkcode,
                                          std::weak_ptr<INuboCallback<LightlinkInfo>> callback) = 0;
    virtual void receiveLightlinkBySid(const Session& session, const std::string& sid, const std::string& chkcode,
                                       std::weak_ptr<INuboCallback<LightlinkInfo>> callback) = 0;
    // Succeeds when the service accepts the access code for the link.
    virtual void verifyLightlinkChkcode(const Session& session, const std::string& linkId, const std::string& chkcode,
                                        std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void requestDownloadLightlinkBySid(const Session& session, const std::string& sid,
                                               std::weak_ptr<INuboCallback<JVDownloadInfo>> callback) = 0;
    virtual void requestDownloadLightlinkByFileid(const Session& session, const std::string& fileId,
                                                  std::weak_ptr<INuboCallback<JVDownloadInfo>> callback) = 0;
    virtual void deleteLightlinkByFileid(const Session& session, const std::string& fileId,
                                         std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void deleteLightlinkBySid(const Session& session, const std::string& sid,
                                      std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // A new access code for the link, "" when the reply names none. Sends an empty access code only when
    // `sendEmptyChkcode` is set (the opposite sense of createLightlink's flag).
    virtual void updateLightlinkByFileid(const Session& session, const std::string& fileId, bool sendEmptyChkcode,
                                         std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void updateLightlinkBySid(const Session& session, const std::string& sid, bool sendEmptyChkcode,
                                      std::weak_ptr<INuboCallback<std::string>> callback) = 0;
};

} // namespace nubokit

#endif
