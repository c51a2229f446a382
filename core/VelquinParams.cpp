/*
 * Registers the host parameters with their ranges, units, groups and curves, and builds the
 * factory presets from those defaults. It then adds parameters the host never sees, held in
 * mExtraParams. GetExtraParam maps an index at or past mFirstExtraIndex, which InitParams sets, to
 * one of those entries.
 */
#include "core/Velquin.h"

namespace velquin {

void Velquin::InitParams()
{
  using Pow = IParam::ShapePowCurve;
  constexpr int kNoAutomation = IParam::kFlagCannotAutomate;

  // Definition order is the historical one; indices come from EParams. Defaults are the
  // mirrors' start values, so mirrors and parameters start equal.
  GetParam(kGuiScale)->InitDouble("GUI Scale", mGuiScale, 0.5, 3.0, 0.01, "", kNoAutomation, "GUI");
  GetParam(kToggleTooltips)->InitEnum("Toggle Tooltips", mTooltips, 2, "", kNoAutomation, "GUI", {"Off", "On"});
  // The default is the literal index 1 ("On"), not a mirror value.
  GetParam(kOnlineUpdateCheck)->InitEnum("Online Update Check", 1, 2, "", kNoAutomation, "GUI", {"Off", "On"});
  GetParam(kOsMode)->InitEnum("OS Mode", mOsMode, 5, "", kNoAutomation, "Processing", {"1x", "2x", "4x", "8x", "16x"});
  GetParam(kGain)->InitDouble("Gain", mGain, 0.0, 24.0, 0.01, "dB", 0, "Processing", Pow(2.0));
  GetParam(kDrive)->InitDouble("Drive", mDrive, 0.0, 24.0, 0.01, "dB", 0, "Processing", Pow(2.0));
  GetParam(kCeiling)->InitDouble("Ceiling", mCeiling, -24.0, 0.0, 0.01, "dBFS", 0, "Processing", Pow(0.5));
  GetParam(kAttack)->InitDouble("Attack", mAttack, 0.0, 1000.0, 0.01, "ms", 0, "Processing", Pow(2.0));
  GetParam(kRelease)->InitDouble("Release", mRelease, 0.0, 1000.0, 0.01, "ms", 0, "Processing", Pow(2.0));
  GetParam(kChLink)->InitDouble("Channel Link", mChannelLink, 0.0, 100.0, 1.0, "%", 0, "Processing");
  GetParam(kAutoRelease)->InitEnum("Auto Release", mAutoRelease, 2, "", 0, "Processing", {"Off", "On"});
  GetParam(kLookAhead)->InitEnum("Look Ahead", mLookAhead, 2, "", kNoAutomation, "Processing", {"Short", "Long"});
  GetParam(kMeterMode)->InitEnum("Meter Mode", mMeterMode, 3, "", 0, "GUI", {"IN", "GR", "OUT"});
  GetParam(kLimitMode)->InitEnum("Limit Mode", mLimitMode, 2, "", kNoAutomation, "Processing", {"Hard", "Soft"});
  GetParam(kSatMode)->InitEnum("Saturation Mode", mSatMode, 2, "", 0, "Processing", {"Off", "On"});
  GetParam(koutputmode)->InitEnum("Ceiling Mode", mCeilingMode, 2, "", 0, "Processing", {"Ceiling", "Volume"});

  // The factory presets need every host parameter's default, and nothing else.
  CreateFactoryPresets();

  // Extra indices start at kFixedGuiScale, so mExtraParams[0] answers to that index.
  mFirstExtraIndex = kFixedGuiScale;
  auto fixedGuiScale = std::make_unique<IParam>();
  // Default index 2 picks "100%" of the eleven steps from 50% to 300%.
  fixedGuiScale->InitEnum("Fixed GUI Scale", 2, 11, "", 0, "",
                          {"50%", "75%", "100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"});
  mExtraParams.push_back(std::move(fixedGuiScale));
}

IParam* Velquin::GetExtraParam(int paramIdx)
{
  const int entry = paramIdx - mFirstExtraIndex;
  // Example: with one extra entry, kFixedGuiScale gives entry 0 and is found, while kFixedGuiScale
  // + 1 gives entry 1, which equals the size, so it returns null. A negative mFirstExtraIndex
  // rejects every index.
  if (mFirstExtraIndex < 0 || entry < 0 || entry >= static_cast<int>(mExtraParams.size()))
    return nullptr;
  // The vector keeps ownership through unique_ptr, so the caller gets a pointer it must not
  // delete.
  return mExtraParams[static_cast<size_t>(entry)].get();
}

} // namespace velquin
