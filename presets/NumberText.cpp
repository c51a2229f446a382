#include "presets/NumberText.h"

#include <charconv>

#include "framework/platform/CLocale.h"

namespace velquin {

std::string FormatFixed(double value, int decimals)
{
  // Large enough for the longest fixed-point double (309 integer digits) plus the decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc())
    return {};
  return std::string(buffer, result.ptr);
}

bool ScanDouble(const char* text, double& value)
{
  if (!text)
    return false;
  // strtod follows the process locale, which a host may have changed; parse in the C locale.
  char* end = nullptr;
  const double parsed = platform::StrtodC(text, &end);
  if (end == text)
    return false;
  value = parsed;
  return true;
}

} // namespace velquin
