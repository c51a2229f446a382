#include "formats/aax/signal/Sinc.h"

#include <cmath>

namespace velquin::aax {

double Sinc(double x) noexcept
{
  if (std::fabs(x) < 1e-14)
    return 1.0;
  return std::sin(x) / x;
}

} // namespace velquin::aax
