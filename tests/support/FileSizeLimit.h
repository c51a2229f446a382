#pragma once

// Makes the process's file writes fail beyond a size, for tests of saves that cannot complete.

#if defined(_WIN32)
#include "tests/support/FileSizeLimitWin.h"
#else
#include "tests/support/FileSizeLimitPosix.h"
#endif
