#pragma once

namespace velquin::platform {

// When the module or program this code runs in was built, as the compiler knows it:
// "Oct  7 2024" and "07:40:24". Each module or program links a definition of its own (see
// BuildInfo.cpp), so a deliverable reports its own latest build, whatever libraries it shares.
const char* BuildDateText();
const char* BuildTimeText();

} // namespace velquin::platform
