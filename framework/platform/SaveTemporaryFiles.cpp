#include "framework/platform/SaveTemporaryFiles.h"

namespace velquin::platform {
namespace {

constexpr std::string_view kPrefix = ".velquin-save-";
constexpr std::string_view kSuffix = ".tmp";

// Skips one or more decimal digits at the front of `text`; false when there is none.
bool SkipDigits(std::string_view& text)
{
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  text.remove_prefix(digits);
  return digits > 0;
}

} // namespace

std::string SaveTemporaryFileName(unsigned long processId, unsigned counter)
{
  return std::string(kPrefix) + std::to_string(processId) + "-" + std::to_string(counter) + std::string(kSuffix);
}

bool IsSaveTemporaryFileName(std::string_view name)
{
  if (!name.starts_with(kPrefix))
    return false;
  name.remove_prefix(kPrefix.size());
  if (!SkipDigits(name) || !name.starts_with('-'))
    return false;
  name.remove_prefix(1);
  return SkipDigits(name) && name == kSuffix;
}

} // namespace velquin::platform
