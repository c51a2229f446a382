// The engine steps both channels together in SSE2 lanes. Its yardstick here is a plain model
// built from the single-channel units, sample by sample, in the order the chain runs them:
// every output sample and every meter must come out bit for bit the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include <hwy/targets.h>

#include "core/dsp/CeilingClipper.h"
#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/MeterBanks.h"
#include "core/dsp/SineSaturator.h"
#include "tests/core/EngineHarness.h"
#include "tests/core/dsp/EveryTarget.h"

using namespace velquin;
using namespace velquin::test;

namespace {

struct Settings
{
  double gainDb = 6.0;
  double driveDb = 0.0;
  double ceilingDb = -0.1;
  double attackMs = 1.0;
  double releaseMs = 100.0;
  double linkPercent = 100.0;
  int autoRelease = 0;
  int longLookAhead = 0;
  int soft = 0;
  int saturation = 0;
  int volumeMode = 0;

  std::string Name() const
  {
    return std::string(soft ? "Soft" : "Hard") + (autoRelease ? " auto" : "") + (longLookAhead ? " long" : "") +
           (saturation ? " saturated" : "") + (volumeMode ? " volume" : "") + " gain " + std::to_string(gainDb) +
           " drive " + std::to_string(driveDb) + " ceiling " + std::to_string(ceilingDb) + " link " +
           std::to_string(linkPercent);
  }
};

double DbToAmp(double db) { return db <= kSilenceDb ? 0.0 : std::pow(10.0, db / 20.0); }

// The chain at 1x, one channel unit at a time.
class ChainModel
{
public:
  ChainModel(const Settings& s, double rate)
    : mSettings(s)
  {
    const double ceilingDb = s.volumeMode ? 0.0 : s.ceilingDb;
    for (int c = 0; c < 2; ++c)
    {
      mLimiters[c].Init(rate, s.longLookAhead ? 50.0 : 10.0);
      mLimiters[c].SetParams(ceilingDb, s.gainDb, s.attackMs / 1000.0, s.releaseMs / 1000.0, s.autoRelease);
      mClippers[c].Reset();
      mClippers[c].SetParams(s.driveDb, ceilingDb, -s.driveDb);
      mSaturators[c].Reset();
      mSaturators[c].SetGainDb(s.gainDb);
    }
    ConfigureLevelMeters(level, rate, 1);
    ConfigurePeakHoldMeters(peak, rate, 1);
  }

  // A new ceiling between blocks, as the engine takes it.
  void SetCeilingDb(double ceilingDb)
  {
    mSettings.ceilingDb = ceilingDb;
    const Settings& s = mSettings;
    const double limit = s.volumeMode ? 0.0 : ceilingDb;
    for (int c = 0; c < 2; ++c)
    {
      mLimiters[c].SetParams(limit, s.gainDb, s.attackMs / 1000.0, s.releaseMs / 1000.0, s.autoRelease);
      mClippers[c].SetParams(s.driveDb, limit, -s.driveDb);
    }
  }

  void Process(const double* inL, const double* inR, double* outL, double* outR, int n)
  {
    const double meterGain = DbToAmp(mSettings.gainDb) * DbToAmp(mSettings.driveDb);
    for (int i = 0; i < n; ++i)
    {
      level[kLevelInputLeft].Process(meterGain * inL[i]);
      level[kLevelInputRight].Process(meterGain * inR[i]);
      peak[kPeakInputLeft].Process(meterGain * inL[i]);
      peak[kPeakInputRight].Process(meterGain * inR[i]);
    }
    const int mode = mSettings.soft ? LookAheadLimiter::kSoftSegments : LookAheadLimiter::kHardSegments;
    const double link = mSettings.linkPercent / 100.0;
    const bool saturate = mSettings.saturation != 0 && mSettings.gainDb > 0.0;
    for (int i = 0; i < n; ++i)
    {
      const double in[2] = {inL[i], inR[i]};
      double delayed[2], gain[2];
      for (int c = 0; c < 2; ++c)
      {
        delayed[c] = mLimiters[c].Process(in[c], mode);
        gain[c] = mLimiters[c].SmoothedGain();
      }
      const double linked = std::min(gain[0], gain[1]);
      double out[2];
      for (int c = 0; c < 2; ++c)
      {
        double y = ((1.0 - link) * gain[c] + link * linked) * delayed[c];
        if (saturate)
          y = mSaturators[c].Process(y);
        out[c] = mClippers[c].Process(y);
        const double reduction = gain[c] * mClippers[c].GainRatio();
        level[c == 0 ? kLevelGainReductionLeft : kLevelGainReductionRight].Process(reduction);
        peak[c == 0 ? kPeakGainReductionLeft : kPeakGainReductionRight].Process(reduction);
        if (mSettings.volumeMode)
          out[c] *= DbToAmp(mSettings.ceilingDb);
      }
      outL[i] = out[0];
      outR[i] = out[1];
    }
    for (int i = 0; i < n; ++i)
    {
      double* out[2] = {&outL[i], &outR[i]};
      for (int c = 0; c < 2; ++c)
      {
        const double upper = mClippers[c].UpperClamp(), lower = mClippers[c].LowerClamp();
        *out[c] = std::max(lower, std::min(upper, *out[c]));
      }
      level[kLevelOutputLeft].Process(outL[i]);
      level[kLevelOutputRight].Process(outR[i]);
      peak[kPeakOutputLeft].Process(outL[i]);
      peak[kPeakOutputRight].Process(outR[i]);
    }
  }

  MeterBank level, peak;

private:
  Settings mSettings;
  LookAheadLimiter mLimiters[2];
  CeilingClipper mClippers[2];
  SineSaturator mSaturators[2];
};

// Silence first (meters and detectors at rest), then a loud mix of low tones, chords, noise
// bursts and a quiet stretch, different in each channel.
Stereo TestSignal(size_t length)
{
  Stereo s{std::vector<double>(length), std::vector<double>(length)};
  std::mt19937 random(99);
  std::normal_distribution<double> noise(0.0, 0.3);
  for (size_t i = 3000; i < length; ++i)
  {
    const double t = static_cast<double>(i) / 48000.0;
    const double quiet = (i / 6000) % 3 == 2 ? 0.02 : 1.0;
    const double bass = 1.2 * std::sin(2.0 * std::numbers::pi * 55.0 * t);
    const double chord = 0.4 * std::sin(2.0 * std::numbers::pi * 330.0 * t) + 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t);
    const double hats = (i / 1500) % 2 == 0 ? noise(random) : 0.0;
    s[0][i] = quiet * (bass + chord + hats);
    s[1][i] = quiet * (0.7 * bass - chord + 0.5 * hats);
  }
  return s;
}

void Configure(Engine& engine, const Settings& s)
{
  engine.Set(kGain, s.gainDb);
  engine.Set(kDrive, s.driveDb);
  engine.Set(kCeiling, s.ceilingDb);
  engine.Set(kAttack, s.attackMs);
  engine.Set(kRelease, s.releaseMs);
  engine.Set(kChLink, s.linkPercent);
  engine.Set(kAutoRelease, s.autoRelease);
  engine.Set(kLookAhead, s.longLookAhead);
  engine.Set(kLimitMode, s.soft);
  engine.Set(kSatMode, s.saturation);
  engine.Set(koutputmode, s.volumeMode);
}

void ExpectEngineMatchesModel(const Settings& s, int hostBlock)
{
  SCOPED_TRACE(s.Name() + " block " + std::to_string(hostBlock));
  Engine engine;
  Configure(engine, s);
  ChainModel model(s, 48000.0);

  const Stereo input = TestSignal(30000);
  Stereo expected{std::vector<double>(input[0].size()), std::vector<double>(input[0].size())};
  for (size_t offset = 0; offset < input[0].size(); offset += static_cast<size_t>(hostBlock))
  {
    const int n = static_cast<int>(std::min(static_cast<size_t>(hostBlock), input[0].size() - offset));
    model.Process(&input[0][offset], &input[1][offset], &expected[0][offset], &expected[1][offset], n);
  }
  const Stereo output = engine.Process(input, hostBlock);
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < output[c].size(); ++i)
      ASSERT_EQ(output[c][i], expected[c][i]) << "channel " << c << " sample " << i;

  const MeterBank& level = engine.plug.GetLevelMeters();
  const MeterBank& peak = engine.plug.GetPeakHoldMeters();
  for (size_t m = 0; m < level.size(); ++m)
  {
    EXPECT_EQ(level[m].Envelope(), model.level[m].Envelope()) << "level meter " << m;
    EXPECT_EQ(level[m].State(), model.level[m].State()) << "level meter " << m;
    EXPECT_EQ(peak[m].Envelope(), model.peak[m].Envelope()) << "peak meter " << m;
    EXPECT_EQ(peak[m].State(), model.peak[m].State()) << "peak meter " << m;
  }
}

} // namespace

TEST(VelquinChain, EveryOutputSampleAndMeterEqualsTheSingleChannelUnitsStepByStep)
{
  std::vector<Settings> cases;
  for (int soft : {0, 1})
    for (int autoRelease : {0, 1})
    {
      Settings plain;
      plain.soft = soft;
      plain.autoRelease = autoRelease;
      cases.push_back(plain);

      Settings driven = plain;
      driven.gainDb = 3.0;
      driven.driveDb = 4.0;
      driven.ceilingDb = -3.0;
      driven.linkPercent = 40.0;
      driven.saturation = 1;
      driven.attackMs = 0.0;
      driven.releaseMs = 20.0;
      cases.push_back(driven);

      Settings volume = plain;
      volume.volumeMode = 1;
      volume.ceilingDb = -6.0;
      volume.linkPercent = 0.0;
      volume.longLookAhead = 1;
      cases.push_back(volume);
    }
  // Host blocks of the announced size, of a size below the engine's inner chunk of 128 frames,
  // and of one that ends on a shorter chunk, in turn.
  constexpr int kHostBlocks[] = {512, 100, 300};
  // The chain has a build of its own for processors with AVX-512, taken where there is one;
  // with AVX-512 hidden from the engine the plain build runs. Both must match the model.
  for (bool hideAvx512 : {false, true})
  {
    SCOPED_TRACE(hideAvx512 ? "AVX-512 hidden" : "every instruction set the processor has");
    if (hideAvx512)
      hwy::SetSupportedTargetsForTest(hwy::SupportedTargets() & ~(HWY_AVX3 | HWY_AVX3_DL));
    for (size_t k = 0; k < cases.size(); ++k)
      ExpectEngineMatchesModel(cases[k], kHostBlocks[k % 3]);
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(VelquinChain, InPlaceBlocksMeterTheInputBeforeTheChainOverwritesIt)
{
  const Stereo input = TestSignal(8192);
  Engine apart, inPlace;
  std::vector<double> bufL(512), bufR(512), outL(512), outR(512);
  for (size_t offset = 0; offset < input[0].size(); offset += 512)
  {
    std::copy_n(&input[0][offset], 512, bufL.begin());
    std::copy_n(&input[1][offset], 512, bufR.begin());
    double* ins[2] = {const_cast<double*>(&input[0][offset]), const_cast<double*>(&input[1][offset])};
    double* outs[2] = {outL.data(), outR.data()};
    apart.plug.ProcessBlock(ins, outs, 512);
    double* both[2] = {bufL.data(), bufR.data()};
    inPlace.plug.ProcessBlock(both, both, 512);
    ASSERT_EQ(bufL, outL) << offset;
    ASSERT_EQ(bufR, outR) << offset;
  }
  for (size_t m = 0; m < apart.plug.GetLevelMeters().size(); ++m)
  {
    EXPECT_EQ(inPlace.plug.GetLevelMeters()[m].Envelope(), apart.plug.GetLevelMeters()[m].Envelope()) << m;
    EXPECT_EQ(inPlace.plug.GetPeakHoldMeters()[m].Envelope(), apart.plug.GetPeakHoldMeters()[m].Envelope()) << m;
  }
  EXPECT_GT(inPlace.plug.GetLevelMeters()[kLevelInputLeft].Envelope(), 0.5);
}

// The gain-reduction peak holds release for many blocks while the host meters' peak holds do
// not: the limiter works on a mix that grows louder (so the input and output peaks keep rising)
// until the ceiling is raised, which lowers the reduction; once the holds of the higher reduction
// run out they release, each channel on a mix of its own and from a time of its own. After every
// block, every output sample and meter equals the model's, on every instruction set the
// processor has.
TEST(VelquinChain, MetersEqualTheSingleChannelUnitsAfterEveryBlockWhileThePeakHoldsRelease)
{
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 512;
  constexpr double kLowCeilingDb = -6.0;
  constexpr size_t kRaisedAt = 94 * kBlock; // about a second in
  const size_t length = static_cast<size_t>(6.2 * kRate);
  Stereo input{std::vector<double>(length), std::vector<double>(length)};
  for (size_t i = 0; i < length; ++i)
  {
    const double t = static_cast<double>(i) / kRate;
    const double twoPiT = 2.0 * std::numbers::pi * t;
    input[0][i] = (1.0 + 0.06 * t) * (1.1 * std::sin(110.0 * twoPiT) + 0.2 * std::sin(1000.0 * twoPiT));
    input[1][i] = (1.0 + 0.04 * t) * (1.0 * std::sin(150.0 * twoPiT + 0.5) + 0.3 * std::sin(700.0 * twoPiT));
    // A little louder for a moment: the right reduction's hold starts before the ceiling is
    // raised (and runs out before the left one's), while the mix outgrows that input peak long
    // before its hold would run out.
    if (t >= 0.5 && t < 0.53)
      input[1][i] *= 1.05;
  }

  for (int autoRelease : {0, 1})
  {
    Settings settings;
    settings.autoRelease = autoRelease;
    settings.ceilingDb = kLowCeilingDb;
    SCOPED_TRACE(settings.Name());
    test::ForEachTarget([&] {
      Engine engine;
      Configure(engine, settings);
      ChainModel model(settings, kRate);
      const MeterBank& level = engine.plug.GetLevelMeters();
      const MeterBank& peak = engine.plug.GetPeakHoldMeters();
      auto releasing = [&](int slot) { return model.peak[slot].State() == EnvelopeFollower::kReleasing; };
      // Blocks that start with each channel's gain-reduction peak hold releasing while every host
      // peak hold holds; changes of each gain-reduction hold's state.
      int reached[2] = {0, 0};
      int changed[2] = {0, 0};
      for (size_t offset = 0; offset + kBlock <= length; offset += kBlock)
      {
        if (offset == kRaisedAt)
        {
          engine.Set(kCeiling, Settings{}.ceilingDb);
          model.SetCeilingDb(Settings{}.ceilingDb);
        }
        const bool hostPeaksHold = !releasing(kPeakInputLeft) && !releasing(kPeakInputRight) &&
                                   !releasing(kPeakOutputLeft) && !releasing(kPeakOutputRight);
        int before[2];
        for (int c = 0; c < 2; ++c)
        {
          const int slot = c == 0 ? kPeakGainReductionLeft : kPeakGainReductionRight;
          before[c] = model.peak[slot].State();
          reached[c] += hostPeaksHold && releasing(slot);
        }
        Stereo block;
        for (int c = 0; c < 2; ++c)
          block[c].assign(input[c].begin() + static_cast<long>(offset), input[c].begin() + static_cast<long>(offset) + kBlock);
        Stereo expected{std::vector<double>(kBlock), std::vector<double>(kBlock)};
        model.Process(block[0].data(), block[1].data(), expected[0].data(), expected[1].data(), kBlock);
        const Stereo output = engine.Process(block, kBlock);
        ASSERT_EQ(output, expected) << "block at " << offset;
        for (size_t m = 0; m < level.size(); ++m)
        {
          ASSERT_EQ(level[m].Envelope(), model.level[m].Envelope()) << "level meter " << m << ", block at " << offset;
          ASSERT_EQ(level[m].State(), model.level[m].State()) << "level meter " << m << ", block at " << offset;
          ASSERT_EQ(peak[m].Envelope(), model.peak[m].Envelope()) << "peak meter " << m << ", block at " << offset;
          ASSERT_EQ(peak[m].State(), model.peak[m].State()) << "peak meter " << m << ", block at " << offset;
        }
        for (int c = 0; c < 2; ++c)
          changed[c] += model.peak[c == 0 ? kPeakGainReductionLeft : kPeakGainReductionRight].State() != before[c];
      }
      EXPECT_GT(reached[0], 40);
      EXPECT_GT(reached[1], 40);
      EXPECT_NE(reached[0], reached[1]);
      // Both holds ran out and rose again from their release.
      EXPECT_GE(changed[0], 3);
      EXPECT_GE(changed[1], 3);
    });
  }
}
