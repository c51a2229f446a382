#pragma once

namespace velquin::platform {

// When this build was made, as the compiler knows it: "Oct  7 2024" and "07:40:24".
const char* BuildDateText();
const char* BuildTimeText();

} // namespace velquin::platform
