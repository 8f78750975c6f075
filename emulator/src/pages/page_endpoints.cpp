// The test pages of emulator/pages/ under "/pages/" on every https role, so a test can open the same page from
// the service's origins and from an outside one. A page reports back with POST "/pages/report", which answers
// 204; tests read what was reported from the recorded requests.

#include "core/roles.h"
#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

HttpResponse servePage(Call& call)
{
    return pageOrNotFound(call.parameter("name"));
}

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
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerPageEndpoints);

} // namespace emulator
