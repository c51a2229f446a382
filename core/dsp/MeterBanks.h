#pragma once

#include <array>

#include "core/dsp/EnvelopeFollower.h"

namespace velquin {

// Six followers per bank: input, output and gain reduction for left and right.
using MeterBank = std::array<EnvelopeFollower, 6>;

// Slots of the moving-needle bank (LevelMeters).
enum LevelMeterSlot : int
{
  kLevelInputLeft = 0,
  kLevelInputRight = 1,
  kLevelOutputLeft = 2,
  kLevelOutputRight = 3,
  kLevelGainReductionLeft = 4,
  kLevelGainReductionRight = 5,
};

// Slots of the peak-hold bank (PeakHoldMeters); grouped by side, unlike the level bank.
enum PeakHoldMeterSlot : int
{
  kPeakInputLeft = 0,
  kPeakOutputLeft = 1,
  kPeakGainReductionLeft = 2,
  kPeakInputRight = 3,
  kPeakOutputRight = 4,
  kPeakGainReductionRight = 5,
};

// Configures and resets a bank. Input and output followers run at the host rate; the
// gain-reduction followers are fed once per oversampled sample, so they run at
// oversamplingFactor x sampleRate. Level bank: 0.1 ms attack, 1 s release, no hold.
// Peak-hold bank: instant attack, 1 s release, 3 s hold. Audio thread or under the DSP lock.
void ConfigureLevelMeters(MeterBank& bank, double sampleRate, int oversamplingFactor) noexcept;
void ConfigurePeakHoldMeters(MeterBank& bank, double sampleRate, int oversamplingFactor) noexcept;

} // namespace velquin
