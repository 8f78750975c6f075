// The test pages of emulator/pages/ under "/pages/" on every https role, so a test can open the same page from
// the service's origins and from an outside one. A page reports back with POST "/pages/report", which answers
// 204; tests read what was reported from the recorded requests.
//
// The pages that the client opens at the service's own addresses, served as they are whatever the request, are
// one table below; pages that check their request first register with their family.

#include "core/roles.h"
#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

HttpResponse servePage(Call& call)
{
    return pageOrNotFound(call.parameter("name"));
}

struct StaticPage {
    const char* role;
    const char* path;
    const char* file;
};

const StaticPage STATIC_PAGES[] = {
    // The account form of the web login (pages/login_pages.cpp has its endpoints).
    {"account", "/v1/accountlogin", "accountlogin.html"},
    // The user centre, which the client opens in a tab from its user menu: a plain page, whatever the session.
    {"account", "/usercenter", "usercenter.html"},
    // The drive's home page, which the home tab opens after a sign-in (pages/drive_pages.cpp has its file list).
    {"drive", "/", "drive.html"},
    // The payment page "/vcl_svr/static/zorvpay?csource=<source>", which the client opens in its pop-up dialog.
    // It reports the csource that it got and offers the dialog's three page calls.
    {"membershipWeb", "/vcl_svr/static/zorvpay", "zorvpay.html"},
};

HttpResponse report(Call&)
{
    HttpResponse response;
    response.status = 204;
    return response;
}

void registerPageEndpoints(Router& router)
{
    for (const auto& role : roleSpecs()) {
        if (!role.tls)
            continue;
        router.add(role.name, "GET", "/pages/{name}", Signing::None, servePage);
        router.add(role.name, "POST", "/pages/report", Signing::None, report);
    }
    for (const StaticPage& page : STATIC_PAGES) {
        const std::string file = page.file;
        router.add(page.role, "GET", page.path, Signing::None, [file](Call&) { return pageOrNotFound(file); });
    }
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerPageEndpoints);

} // namespace emulator
