#ifndef NUBOKIT_API_PRIVILEGE_NUBOPRIVILEGEAPI_H
#define NUBOKIT_API_PRIVILEGE_NUBOPRIVILEGEAPI_H

#include <memory>
#include <string>

#include "nubokit/api/apisignrequest.h"
#include "nubokit/api/privilege/inuboprivilegeapi.h"

// Owned by the document-service facade. The operations go to three servers of the configuration: the PDF
// privilege server, the document service and the value-added-service (VAS) privilege server, read at each
// call. Holds no state.
class NuboPrivilegeApi : public ApiSignRequest, public nubokit::INuboPrivilegeApi {
public:
    NuboPrivilegeApi();
    ~NuboPrivilegeApi() override;

    // Every operation names its own server: always throws NuboException "can not getServer".
    std::string getServer() override;

    void getPDFPackagePrivilege(const nubokit::Session& session,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::PDFPrivilege>> callback) override;
    void
    getMemberPrivilegeInfos(const nubokit::Session& session, long long memberId,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::MemberPrivilegeInfos>> callback) override;
    void hasDiskRecoverPermission(const nubokit::Session& session,
                                  std::weak_ptr<nubokit::INuboCallback<bool>> callback) override;
    void getVasApiPrivilege(const nubokit::Session& session,
                            std::weak_ptr<nubokit::INuboCallback<bool>> callback) override;

    // A builder for the VAS privilege server, signed with the SDK's own VAS key pair from the deployment
    // settings; `session` is not used.
    std::unique_ptr<SignReqBuilder> createVasPriSignBuilder(SignReqBuilder::Req req, const nubokit::Session& session);
};

#endif
