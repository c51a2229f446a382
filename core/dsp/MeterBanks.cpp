/*
 * Sets up the two meter banks. Each call sets four followers in level mode at the host rate and
 * two in gain-reduction mode at the oversampled rate, all releasing over one second. The two banks
 * differ only in attack and hold.
 */
#include "core/dsp/MeterBanks.h"

namespace velquin {

namespace {

constexpr double kMeterReleaseSeconds = 1.0;
constexpr double kLevelAttackSeconds = 0.0001;
constexpr double kPeakHoldSeconds = 3.0;

void ConfigureBank(MeterBank& bank, const int (&levelSlots)[4], const int (&reductionSlots)[2],
                   double sampleRate, int oversamplingFactor, double attackSeconds, double holdSeconds) noexcept
{
  for (int slot : levelSlots)
    bank[slot].Configure(EnvelopeFollower::kLevelMode, sampleRate, attackSeconds, kMeterReleaseSeconds, holdSeconds);
  // The gain-reduction followers see one value per oversampled sample: a factor of 4 at 48000 Hz
  // gives 192000.
  const double oversampledRate = oversamplingFactor * sampleRate;
  for (int slot : reductionSlots)
    bank[slot].Configure(EnvelopeFollower::kGainReductionMode, oversampledRate, attackSeconds, kMeterReleaseSeconds,
                         holdSeconds);
}

} // namespace

void ConfigureLevelMeters(MeterBank& bank, double sampleRate, int oversamplingFactor) noexcept
{
  ConfigureBank(bank, {kLevelInputLeft, kLevelInputRight, kLevelOutputLeft, kLevelOutputRight},
                {kLevelGainReductionLeft, kLevelGainReductionRight}, sampleRate, oversamplingFactor,
                kLevelAttackSeconds, 0.0);
}

void ConfigurePeakHoldMeters(MeterBank& bank, double sampleRate, int oversamplingFactor) noexcept
{
  // Zero attack and a 3 s hold. The slot names come from the side-grouped enum, so the shared
  // ConfigureBank fills different indices than for the level bank.
  ConfigureBank(bank, {kPeakInputLeft, kPeakInputRight, kPeakOutputLeft, kPeakOutputRight},
                {kPeakGainReductionLeft, kPeakGainReductionRight}, sampleRate, oversamplingFactor, 0.0,
                kPeakHoldSeconds);
}

} // namespace velquin
