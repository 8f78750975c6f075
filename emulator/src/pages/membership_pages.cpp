// The membership web host's payment page at "/vcl_svr/static/zorvpay?csource=<source>"
// (emulator/pages/zorvpay.html), which the client opens in its pop-up dialog. The page reports the csource that it
// got and offers the dialog's three page calls.

#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

HttpResponse paymentPage(Call&)
{
    return pageOrNotFound("zorvpay.html");
}

void registerMembershipPages(Router& router)
{
    router.add("membershipWeb", "GET", "/vcl_svr/static/zorvpay", Signing::None, paymentPage);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerMembershipPages);

} // namespace emulator
