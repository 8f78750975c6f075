// The account server's user centre at "/usercenter" (emulator/pages/usercenter.html), which the client opens in
// a tab from its user menu: a plain page, whatever the session.

#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

HttpResponse userCenter(Call&)
{
    return pageOrNotFound("usercenter.html");
}

void registerUserCenterPage(Router& router)
{
    router.add("account", "GET", "/usercenter", Signing::None, userCenter);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerUserCenterPage);

} // namespace emulator
