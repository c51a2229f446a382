#include "framework/platform/CLocale.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace velquin::platform {

double StrtodC(const char* text, char** end)
{
  static const _locale_t cLocale = _create_locale(LC_ALL, "C");
  return cLocale ? _strtod_l(text, end, cLocale) : std::strtod(text, end);
}

} // namespace velquin::platform
