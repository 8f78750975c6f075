// The drive's home page at "/" on the drive role: the page the client's home tab opens after a sign-in
// (emulator/pages/drive.html). It tells the client that its scripts are ready, asks for the client's function
// list, and reports what it got to "/pages/report".

#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

HttpResponse driveHome(Call&)
{
    return pageOrNotFound("drive.html");
}

void registerDrivePages(Router& router)
{
    router.add("drive", "GET", "/", Signing::None, driveHome);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerDrivePages);

} // namespace emulator
