/*
 * Exposes NuboModule's module through an unmangled C entry point.
 */
#include "nubokitmodule.h"

#include "nubokit/nubomodule.h"

extern "C" nubokit::INuboModule* GetNuboModule()
{
    return NuboModule::get();
}
