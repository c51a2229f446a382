#include "ui/MeterReadings.h"

#include <cmath>
#include <cstdio>

namespace velquin {
namespace {

// 20 / ln(10): dB from a natural logarithm.
constexpr double kDbPerNeper = 8.685889638065037;

} // namespace

double FollowerLevelDb(const EnvelopeFollower& follower)
{
  double value = follower.Envelope();
  if (follower.Mode() == EnvelopeFollower::kGainReductionMode)
    value = 1.0 - value;
  const double magnitude = std::fabs(value);
  // Written so that a value that is not a number also reads as silence.
  if (magnitude > kSilenceLevel)
    return std::log(magnitude) * kDbPerNeper;
  return kSilenceDb;
}

MeterLevels ReadMeterLevels(int meterMode, const MeterBank& levelMeters, const MeterBank& peakHoldMeters)
{
  auto read = [&](int levelSlot, int peakSlot, int levelSlotR, int peakSlotR) {
    MeterLevels levels;
    levels.levelLeftDb = FollowerLevelDb(levelMeters[static_cast<size_t>(levelSlot)]);
    levels.peakLeftDb = FollowerLevelDb(peakHoldMeters[static_cast<size_t>(peakSlot)]);
    levels.levelRightDb = FollowerLevelDb(levelMeters[static_cast<size_t>(levelSlotR)]);
    levels.peakRightDb = FollowerLevelDb(peakHoldMeters[static_cast<size_t>(peakSlotR)]);
    return levels;
  };
  switch (meterMode)
  {
    case 0:
      return read(kLevelInputLeft, kPeakInputLeft, kLevelInputRight, kPeakInputRight);
    case 1:
      return read(kLevelGainReductionLeft, kPeakGainReductionLeft, kLevelGainReductionRight, kPeakGainReductionRight);
    case 2:
      return read(kLevelOutputLeft, kPeakOutputLeft, kLevelOutputRight, kPeakOutputRight);
    default:
      return MeterLevels{};
  }
}

std::string MeterReadoutText(double peakDb)
{
  if (!(peakDb > kSilenceDb))
    return "-INF";
  char text[32];
  std::snprintf(text, sizeof text, "%.2lf", peakDb);
  return text;
}

} // namespace velquin
