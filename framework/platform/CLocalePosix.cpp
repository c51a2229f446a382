#include "framework/platform/CLocale.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace velquin::platform {

double StrtodC(const char* text, char** end)
{
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return cLocale ? strtod_l(text, end, cLocale) : std::strtod(text, end);
}

} // namespace velquin::platform
