#pragma once

#include <string>

namespace velquin {

// Fixed-point text of a value with `decimals` decimals, as printf's "%.*f" prints it in the
// C locale: a point is the separator whatever locale the user or the host has set, and a negative
// zero keeps its sign ("-0.000000"). Used for every number that goes into a file or onto the screen.
std::string FormatFixed(double value, int decimals);

// Reads a number as scanf's "%lf" does in the C locale: white space first is skipped, a number
// followed by other characters gives the number. False (and `value` untouched) when the text
// does not start with a number.
bool ScanDouble(const char* text, double& value);

} // namespace velquin
