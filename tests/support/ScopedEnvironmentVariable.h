#pragma once

// Sets an environment variable of the test process for the life of the object, then restores
// what was there (or its absence).

#if defined(_WIN32)
#include "tests/support/ScopedEnvironmentVariableWin.h"
#else
#include "tests/support/ScopedEnvironmentVariablePosix.h"
#endif
