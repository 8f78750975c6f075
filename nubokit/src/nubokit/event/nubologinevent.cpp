/*
 * Reports the end of a login, with the duration first because there is no path or proxy to send; a
 * failure adds its type, code and detail.
 */
#include "nubokit/event/nubologinevent.h"

#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/event/nuboevent.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "utils/stringutil.h"

void NuboLoginEvent::loginSuccess(unsigned long start)
{
    std::vector<std::string> params;
    // A start mark of 5,000,000 read at 6,500,000 leaves 1,500,000 ticks, sent as "1500"
    // milliseconds.
    params.push_back(nubokit::toString(NuboEvent::getDuration(start)));
    NuboInfoCollectBase::instance()->sendInfo("public_nubokit_login_success", params);
}

void NuboLoginEvent::loginException(const NuboException& e, unsigned long start)
{
    std::vector<std::string> params;
    params.push_back(nubokit::toString(NuboEvent::getDuration(start)));
    // The network is asked only if no earlier test matches, so "offline" describes the moment of
    // reporting.
    params.push_back(NuboEvent::getFailType(e));
    params.push_back(nubokit::toString(e.getCode()));
    params.push_back(NuboEvent::getFailDetail(e));
    NuboInfoCollectBase::instance()->sendInfo("public_nubokit_login_fail", params);
}
