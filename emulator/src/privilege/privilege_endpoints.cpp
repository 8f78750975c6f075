// Membership privileges, served by three roles: the PDF package privilege server, the document service (tier
// limits and the recycle-bin right) and the value-added-service privilege server (the ad-free service).

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"

namespace emulator {

namespace {

HttpResponse pdfPackagePrivilege(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCookie(call, error);
    if (!session)
        return error;
    if (call.request.headerOr("partner-name").empty())
        return missingArgument("partner-name");
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    QJsonObject privilege = user->value("pdfPrivilege").toObject();
    return jsonReply(QJsonObject{
        {"result", "ok"},
        {"data",
         QJsonObject{{"expire_time", privilege.value("expire_time").toDouble(0)},
                     {"now", static_cast<double>(call.services.now())},
                     {"times", privilege.value("times").toDouble(0)}}},
    });
}

HttpResponse memberPrivileges(Call& call)
{
    return jsonReply(QJsonObject{{"result", "ok"}, {"config", call.services.memberPrivileges}});
}

HttpResponse recoverPrivilege(Call& call)
{
    HttpResponse error;
    auto session = call.services.store.session(call.signer->sessionId);
    if (!session)
        return errorReply(403, "userNotLogin", "the session has ended");
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    return jsonReply(QJsonObject{{"result", "ok"}, {"privilege", user->value("recoverPrivilege").toInt(0)}});
}

HttpResponse adsFree(Call& call)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    if (!user->value("adsFree").toBool())
        return jsonReply(QJsonObject{{"result", "noPrivilege"}, {"msg", "the user has no ad-free service"}});
    return okReply();
}

void registerPrivilegeEndpoints(Router& router)
{
    // Made without a session: the PDF privilege and the tier limits go unsigned.
    router.add("pdfPrivilege", "GET", "/partner/invoke/usable", Signing::None, pdfPackagePrivilege);
    // The client's URL builder ends a URL that has no path of its own with "/".
    router.add("pdfPrivilege", "GET", "/partner/invoke/usable/", Signing::None, pdfPackagePrivilege);
    for (const char* documentService : {"kwel", "kwelI18n"}) {
        router.add(documentService, "GET", "/api/config/member_privileges", Signing::None, memberPrivileges);
        router.add(documentService, "GET", "/api/recover/privilege", Signing::Session, recoverPrivilege);
    }
    router.add("vasPrivilege", "GET", "/privilege/v1/user/0/{userid}/ads_free", Signing::Vas, adsFree);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerPrivilegeEndpoints);

} // namespace emulator
