#pragma once

#include <string>

#include "core/dsp/Decibels.h"
#include "core/dsp/MeterBanks.h"

namespace velquin {

// What both meters show for a meter mode they do not know.
inline constexpr double kUnknownModeDb = -100.0;

// A follower's value in dB: its envelope (1 - envelope for a gain-reduction follower) as
// 20 log10 |v|, or -144 at or below 6.309e-8 and for a value that is not a number.
double FollowerLevelDb(const EnvelopeFollower& follower);

// The four levels the meters show for one meter mode: moving level and peak hold, per side.
struct MeterLevels
{
  double levelLeftDb = kUnknownModeDb;
  double peakLeftDb = kUnknownModeDb;
  double levelRightDb = kUnknownModeDb;
  double peakRightDb = kUnknownModeDb;
};

// Meter mode 0 reads the input followers, 1 the gain reduction, 2 the output; any other mode
// gives -100 dB everywhere.
MeterLevels ReadMeterLevels(int meterMode, const MeterBank& levelMeters, const MeterBank& peakHoldMeters);

// The dB readout under a meter: two decimals, or "-INF" for silence.
std::string MeterReadoutText(double peakDb);

} // namespace velquin
