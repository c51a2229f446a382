#pragma once

namespace velquin::aax {

// sin(x) / x without the factor pi; exactly 1 near zero, where the quotient would lose
// all precision (and is 0 / 0 at zero itself).
double Sinc(double x) noexcept;

} // namespace velquin::aax
