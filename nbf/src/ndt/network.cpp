/*
 * Both probes return a constant true without examining the machine.
 */
#include "ndt/network.h"

bool Network::isNetworkConnected()
{
    return true;
}

bool Regedit::useHttpProxy()
{
    return true;
}
