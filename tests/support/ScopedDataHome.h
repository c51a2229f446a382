#pragma once

// Tests that construct the plug-in point the application-data folder at a folder of the test's
// own first, so that nothing is ever written into the user's own data folder.

#if defined(_WIN32)
#include "tests/support/ScopedDataHomeWin.h"
#else
#include "tests/support/ScopedDataHomePosix.h"
#endif
