#pragma once

namespace velquin::platform {

// std::strtod in the C locale, whatever locale the process (or its host) has set: a point is
// always the decimal separator.
double StrtodC(const char* text, char** end);

} // namespace velquin::platform
