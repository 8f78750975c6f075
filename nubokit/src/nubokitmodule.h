#ifndef NUBOKITMODULE_H
#define NUBOKITMODULE_H

// The SDK's entry point, exported under its plain name. Any thread; the first call builds the module and
// brings up the SDK's process-wide services. The caller never deletes the module.

#include "nubokit/inubomodule.h"

extern "C" __attribute__((visibility("default"))) nubokit::INuboModule* GetNuboModule();

#endif
