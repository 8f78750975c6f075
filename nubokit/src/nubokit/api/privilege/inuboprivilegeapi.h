#ifndef NUBOKIT_API_PRIVILEGE_INUBOPRIVILEGEAPI_H
#define NUBOKIT_API_PRIVILEGE_INUBOPRIVILEGEAPI_H

// The membership privileges of a signed-in user: the PDF package, the limits of the membership tiers, the
// right to recover files from the recycle bin and the ad-free value-added service. Every operation returns
// at once and answers through the callback (see "nubokit/inubocallback.h" for its thread); any thread may
// call, also several at once.

#include <memory>

#include "nubokit/inubocallback.h"

namespace nubokit {

class Session;
struct MemberPrivilegeInfos;
struct PDFPrivilege;

class INuboPrivilegeApi {
public:
    virtual ~INuboPrivilegeApi() = default;

    virtual void getPDFPackagePrivilege(const Session& session,
                                        std::weak_ptr<INuboCallback<PDFPrivilege>> callback) = 0;
    // The limits of tier `memberId`, of the tier above it and of the top tier.
    virtual void getMemberPrivilegeInfos(const Session& session, long long memberId,
                                         std::weak_ptr<INuboCallback<MemberPrivilegeInfos>> callback) = 0;
    virtual void hasDiskRecoverPermission(const Session& session, std::weak_ptr<INuboCallback<bool>> callback) = 0;
    // A session without a user id fails as onFailed(0, "InvalidArgument", ...) without a request.
    virtual void getVasApiPrivilege(const Session& session, std::weak_ptr<INuboCallback<bool>> callback) = 0;
};

} // namespace nubokit

#endif
