/*
 * Turns off Mesa's on-disk shader cache unless the environment already sets the variable.
 */
#include "platform/os/DriverEnvironment.h"

#include <cstdlib>

namespace Platform {

void SetDriverEnvironment() { ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0); }

} // namespace Platform
