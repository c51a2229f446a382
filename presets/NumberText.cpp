#include "presets/NumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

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
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double parsed = cLocale ? strtod_l(text, &end, cLocale) : std::strtod(text, &end);
  if (end == text)
    return false;
  value = parsed;
  return true;
}

} // namespace velquin
