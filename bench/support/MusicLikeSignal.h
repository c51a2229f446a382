#pragma once

// The benchmarks' programme material: bass, chords, a kick every half second and a little
// noise, peaking at +6 dBFS (2.0). Deterministic, so every run and every program times the
// same job.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace velquin::bench {

struct MusicLikeSignal
{
  std::vector<double> left, right;

  MusicLikeSignal(double sampleRate, double seconds)
  {
    const size_t length = static_cast<size_t>(seconds * sampleRate);
    left.resize(length);
    right.resize(length);
    std::mt19937 random(1234);
    std::normal_distribution<double> noise(0.0, 0.02);
    const double twoPi = 2.0 * std::numbers::pi;
    for (size_t i = 0; i < length; ++i)
    {
      const double t = static_cast<double>(i) / sampleRate;
      const double beat = std::fmod(t, 0.5);
      const double kick = std::exp(-beat * 18.0) * std::sin(twoPi * (50.0 + 90.0 * std::exp(-beat * 30.0)) * beat);
      const double bass = 0.5 * std::sin(twoPi * 55.0 * t) * (0.6 + 0.4 * std::sin(twoPi * 0.25 * t));
      const double chords = 0.25 * (std::sin(twoPi * 220.0 * t) + std::sin(twoPi * 277.18 * t) +
                                    std::sin(twoPi * 329.63 * t + 0.3));
      const double hats = noise(random) * (1.0 + 4.0 * std::exp(-std::fmod(t + 0.25, 0.5) * 60.0));
      left[i] = kick + bass + chords + hats;
      right[i] = 0.9 * kick + bass + 0.8 * chords - hats + 0.1 * std::sin(twoPi * 440.0 * t);
    }
    double peak = 0.0;
    for (size_t i = 0; i < length; ++i)
      peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    for (size_t i = 0; i < length; ++i)
    {
      left[i] *= 2.0 / peak;
      right[i] *= 2.0 / peak;
    }
  }
};

} // namespace velquin::bench
