#pragma once

namespace velquin::aax {

// Both convert length / 2 value pairs from source[sourceStart...] to
// destination[destinationStart...]. Source and destination may overlap (the same array
// included): the walk runs backward whenever the destination lies above the source.
// Never allocate.

// (magnitude r, phase phi) -> (r cos phi, r sin phi)
void PolarToRect(const double* source, int sourceStart, double* destination,
                 int destinationStart, int length) noexcept;

// (re, im) -> (sqrt(re^2 + im^2), atan2(im, re))
void RectToPolar(const double* source, int sourceStart, double* destination,
                 int destinationStart, int length) noexcept;

} // namespace velquin::aax
