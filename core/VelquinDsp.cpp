#include "core/Velquin.h"

#include <emmintrin.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>

#include "core/dsp/BlockKernels.h"
#include "core/dsp/Decibels.h"
#include "core/dsp/HostMeters.h"
#include "core/dsp/LimiterPair.h"
#include "core/dsp/StereoMeters.h"

namespace velquin {
namespace {

constexpr int kMaxOversamplingFactor = 16;
constexpr double kShortLookAheadMs = 10.0;
constexpr double kLongLookAheadMs = 50.0;

// 10^(dB/20); a level at or below -144 dB is silence.
double DbToAmp(double db) noexcept
{
  return db <= kSilenceDb ? 0.0 : std::pow(10.0, db / 20.0);
}

// For a chain that leaves its gains to be metered later: steps nothing.
struct MetersLater
{
  void ProcessGainReductionLevels(__m128d) noexcept {}
  void HoldGainReductionPeaks(const double*, const double*, int32_t) noexcept {}
  void Store(bool) noexcept {}
};

} // namespace

// What the chain reads once per block.
struct Velquin::ChainSettings
{
  double volume;
  bool volumeMode;
  int segmentMode;
  double link;
  bool saturate;
};

struct Velquin::ChainUnits
{
  LimiterUnits& limiters;
  std::array<CeilingClipper, 2>& clippers;
  std::array<SineSaturator, 2>& saturators;
  EnvelopeFollower& levelLeft;
  EnvelopeFollower& levelRight;
  EnvelopeFollower& peakLeft;
  EnvelopeFollower& peakRight;
};

// Limiters, channel link, saturation, clippers, gain-reduction meters and volume, a chunk at a
// time. The limiters and meters step both channels together (their recursions allow no more);
// the rest runs over the chunk in vectors as wide as the processor has. Every input sample is
// read before the output in its place is written, so in-place buffers are safe.
template <typename Meters>
void Velquin::RunChain(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                       const double* inR, double* outL, double* outR, int count, double* gainsLeft,
                       double* gainsRight) noexcept
{
  CeilingClipper::Running clipL = units.clippers[0].Load();
  CeilingClipper::Running clipR = units.clippers[1].Load();
  const SineSaturator& saturatorL = units.saturators[0];
  const SineSaturator& saturatorR = units.saturators[1];

  constexpr int kChunk = 128;
  // The chain works in the output itself where the two channels have buffers of their own and
  // neither is the other channel's input (the limiters read each sample before writing its
  // delayed one, so processing in place is safe). Otherwise it works in these, and the right
  // channel is copied out last, so a mono output keeps the right chain's result.
  const bool direct = outL != outR && outL != inR && outR != inL;
  double signalL[kChunk], signalR[kChunk];
  // Two sets of gains, taking turns: the gain-reduction needles of a chunk are stepped inside
  // the next chunk's limiter loop (both are chains of dependent steps, and interleaved they
  // wait for their results side by side), which writes the other set meanwhile. Their peak
  // holds take each chunk as a run once its gains are final.
  double gainBuffers[2][2][kChunk];
  struct PendingReductions
  {
    Meters meters;
    const double* left;
    const double* right;
    int count;
    void Step(int j) noexcept { meters.ProcessGainReductionLevels(_mm_setr_pd(left[j], right[j])); }
    void operator()(int32_t j) noexcept
    {
      if (j < count)
        Step(j);
    }
  };
  PendingReductions pending{meters, gainBuffers[1][0], gainBuffers[1][1], 0};
  for (int start = 0, turn = 0; start < count; start += kChunk, turn ^= 1)
  {
    const int n = std::min(kChunk, count - start);
    // Gains the caller keeps for its own meters go straight into its room.
    const bool kept = gainsLeft != nullptr && gainsRight != nullptr;
    double* const gainsL = kept ? gainsLeft + start : gainBuffers[turn][0];
    double* const gainsR = kept ? gainsRight + start : gainBuffers[turn][1];
    double* const sigL = direct ? outL + start : signalL;
    double* const sigR = direct ? outR + start : signalR;
    LimiterPair::ProcessBlock(units.limiters[0], units.limiters[1], inL + start, inR + start, sigL, sigR, gainsL,
                              gainsR, n, settings.segmentMode, pending);
    for (int j = n; j < pending.count; ++j) // a last chunk shorter than the one before
      pending.Step(j);
    // Most chunks stay below the clippers' knee and pass unchanged with ratios of 1.
    bool bendsL = false;
    bool bendsR = false;
    if (settings.saturate)
    {
      block::ApplyLinkedGains(gainsL, gainsR, sigL, sigR, settings.link, sigL, sigR, n);
      for (int j = 0; j < n; ++j)
      {
        sigL[j] = saturatorL.Process(sigL[j]);
        sigR[j] = saturatorR.Process(sigR[j]);
      }
      bendsL = block::DriveAndFindKnee(sigL, n, clipL.driveGain, clipL.kneeStart);
      bendsR = block::DriveAndFindKnee(sigR, n, clipR.driveGain, clipR.kneeStart);
    }
    else
    {
      const block::LinkAndDrive linkAndDrive{
        settings.link, {clipL.driveGain, clipR.driveGain}, {clipL.kneeStart, clipR.kneeStart}};
      const uint32_t reached = block::ApplyLinkedGainsAndDrive(gainsL, gainsR, sigL, sigR, linkAndDrive, sigL, sigR, n);
      bendsL = (reached & 1u) != 0;
      bendsR = (reached & 2u) != 0;
    }
    if (bendsL || bendsR)
    {
      auto bend = [](CeilingClipper::Running& clip, double& sample) {
        const double magnitude = std::fabs(sample);
        if (!(magnitude < clip.kneeStart))
          sample = clip.Bend(sample, magnitude);
        else
          clip.gainRatio = 1.0;
        return clip.gainRatio;
      };
      // The meters show each channel's own reduction, not the linked one; the gains have been
      // applied, so they become the reductions in place.
      for (int j = 0; j < n; ++j)
      {
        gainsL[j] *= bend(clipL, sigL[j]);
        gainsR[j] *= bend(clipR, sigR[j]);
      }
    }
    else
    {
      clipL.gainRatio = clipR.gainRatio = 1.0;
    }
    pending.meters.HoldGainReductionPeaks(gainsL, gainsR, n);
    pending.left = gainsL;
    pending.right = gainsR;
    pending.count = n;

    if (settings.volumeMode)
    {
      block::Scale(sigL, n, settings.volume);
      block::Scale(sigR, n, settings.volume);
    }
    if (!direct)
    {
      std::copy_n(signalL, n, outL + start);
      std::copy_n(signalR, n, outR + start);
    }
  }

  for (int j = 0; j < pending.count; ++j)
    pending.Step(j);
  meters = pending.meters;
  units.clippers[0].Store(clipL);
  units.clippers[1].Store(clipR);
  meters.Store(count > 0);
}

// The chain's loops step recursions that allow no wider vectors than a stereo pair, but they
// carry more running state than 16 vector registers hold, and spilling it costs more than the
// arithmetic. Compiled for AVX-512 (32 registers), the same code keeps it all in registers.
// `flatten` inlines everything it calls into it, so no inline function shared with the rest of
// the program is ever compiled for AVX-512 on its own; multiplies and adds are not fused (this
// file is built without contraction), so the results are those of RunChain.
#if defined(__GNUC__) && defined(__x86_64__)
template <typename Meters>
__attribute__((target("avx512f,avx512vl"), flatten)) void Velquin::RunChainWide(
  ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL, const double* inR,
  double* outL, double* outR, int count, double* gainsLeft, double* gainsRight) noexcept
{
  RunChain(units, meters, settings, inL, inR, outL, outR, count, gainsLeft, gainsRight);
}

bool Velquin::CanRunChainWide() noexcept
{
  // Highway's check includes the system's support for the wider registers' state.
  return (hwy::SupportedTargets() & HWY_AVX3) != 0;
}
#else
template <typename Meters>
void Velquin::RunChainWide(ChainUnits& units, Meters& meters, const ChainSettings& settings, const double* inL,
                           const double* inR, double* outL, double* outR, int count, double* gainsLeft,
                           double* gainsRight) noexcept
{
  RunChain(units, meters, settings, inL, inR, outL, outR, count, gainsLeft, gainsRight);
}

bool Velquin::CanRunChainWide() noexcept { return false; }
#endif

Velquin::SetUp Velquin::WantedSetUp() const
{
  return {GetSampleRate(), IPlugProcessor::GetBlockSize(), mOsMode.load(), mLookAhead.load()};
}

Velquin::EngineParts Velquin::BuildParts(const SetUp& setUp, bool withOversampler, bool withInputRoom)
{
  const int factor = OversamplingFactorOfOsMode(setUp.osMode);
  EngineParts parts;
  if (withOversampler)
  {
    parts.oversampler = std::make_unique<Oversampler>();
    // A rate or block size that cannot be built leaves the current resamplers in place.
    if (!parts.oversampler->Build(factor, kMaxOversamplingFactor, setUp.sampleRate, setUp.blockSize))
      parts.oversampler.reset();
  }
  const double lookAheadMs = setUp.lookAhead == 1 ? kLongLookAheadMs : kShortLookAheadMs;
  parts.limiters = std::make_unique<LimiterUnits>();
  for (LookAheadLimiter& limiter : *parts.limiters)
    limiter.Init(factor * setUp.sampleRate, lookAheadMs);
  if (withInputRoom)
  {
    parts.finiteInput = std::make_unique<FiniteInput>();
    parts.finiteInput->Reserve(setUp.blockSize);
    parts.gainRoom.assign(2 * static_cast<size_t>(std::max(setUp.blockSize, 0)), 0.0);
  }
  return parts;
}

void Velquin::InstallParts(EngineParts& parts, const SetUp& setUp) noexcept
{
  const int factor = OversamplingFactorOfOsMode(setUp.osMode);
  if (parts.oversampler || !mOversampler)
    std::swap(mOversampler, parts.oversampler);
  else
    mOversampler->SetFactor(factor); // the same factor keeps the resamplers running
  std::swap(mLimiters, parts.limiters);
  if (parts.finiteInput)
  {
    std::swap(mFiniteInput, parts.finiteInput);
    std::swap(mGainRoom, parts.gainRoom);
  }

  const double sampleRate = setUp.sampleRate;
  for (CeilingClipper& clipper : mClippers)
    clipper.Reset();
  for (SineSaturator& saturator : mSaturators)
    saturator.Reset();
  mTickPeriodMs = 1000.0 / 60.0;
  mTickCounter = 0;
  // Rates below 60 Hz would give no samples per tick; such a rate ticks every sample.
  mTickLength = std::max(1, static_cast<int>(mTickPeriodMs * 0.001 * sampleRate));
  ConfigureLevelMeters(mLevelMeters, sampleRate, factor);
  ConfigurePeakHoldMeters(mPeakHoldMeters, sampleRate, factor);

  UpdateDspCoefficients();
  mBuiltFor = setUp;
  mComputedLatency = ComputeLatency();
}

bool Velquin::InitDsp()
{
  for (;;)
  {
    const SetUp wanted = WantedSetUp();
    SetUp built;
    bool keepResamplers = false;
    {
      platform::ScopedLock lock(mDspLock);
      built = mBuiltFor;
      keepResamplers = mOversampler && mOversampler->IsBuiltFor(wanted.sampleRate, wanted.blockSize);
    }
    if (built == wanted)
      return false;

    EngineParts parts = BuildParts(wanted, !keepResamplers, wanted.blockSize != built.blockSize);
    {
      platform::ScopedLock lock(mDspLock);
      // Another thread rebuilt, or changed what is wanted, while these parts were built: they
      // would stand for a set-up that is gone. Build again for the one that holds now.
      if (!(mBuiltFor == built) || !(WantedSetUp() == wanted))
        continue;
      InstallParts(parts, wanted);
    }
    return true; // what the new parts replaced is freed here, outside the lock
  }
}

void Velquin::UpdateDspCoefficients() noexcept
{
  const double attackSeconds = mAttack.load() / 1000.0;
  const double releaseSeconds = mRelease.load() / 1000.0;
  const int autoRelease = mAutoRelease.load();
  const double gainDb = mGain.load();
  const double driveDb = mDrive.load();
  // In the Volume mode the ceiling becomes an output volume: limiter and clipper work against 0 dB.
  const double ceilingDb = mCeilingMode.load() == 1 ? 0.0 : mCeiling.load();

  for (LookAheadLimiter& limiter : *mLimiters)
    limiter.SetParams(ceilingDb, gainDb, attackSeconds, releaseSeconds, autoRelease);
  for (CeilingClipper& clipper : mClippers)
    clipper.SetParams(driveDb, ceilingDb, -driveDb);
  for (SineSaturator& saturator : mSaturators)
    saturator.SetGainDb(gainDb);
}

void Velquin::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  platform::ScopedLock lock(mDspLock);
  // Meters and chain both read the input as cleaned: a NaN or infinite sample counts as silence.
  inputs = mFiniteInput->Clean(inputs, outputs, nFrames);

  if (GetHost() == kHostProTools && mRequestedLatency.load() != GetLatency())
    SetLatency(mRequestedLatency.load());

  // Settings published since the last block: the coefficients follow the mirrors now, here,
  // where nothing else writes them. Taken before the mirrors are read, so a change published
  // meanwhile is taken by the next block.
  if (mSettingsChanged.exchange(false, std::memory_order_acquire))
    UpdateDspCoefficients();

  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  double* out0 = outputs[0];
  double* out1 = outputs[1];

  // Input meters show the level after input gain and drive.
  const __m128d meterGain = _mm_set1_pd(DbToAmp(mGain.load()) * DbToAmp(mDrive.load()));
  const double* in0 = inputs[0];
  const double* in1 = inputs[1];
  auto meterInput = [&](auto& meters, int i) { meters.Process(_mm_mul_pd(meterGain, _mm_setr_pd(in0[i], in1[i]))); };
  auto withInputMeters = [&](auto&& use) {
    WithStereoMeters(mLevelMeters[kLevelInputLeft], mLevelMeters[kLevelInputRight], mPeakHoldMeters[kPeakInputLeft],
                     mPeakHoldMeters[kPeakInputRight], nFrames, use);
  };
  // Processing in place overwrites the input, so it is metered first; otherwise input and
  // output meters share one pass at the end, where their steps overlap.
  const bool inPlace = in0 == out0 || in0 == out1 || in1 == out0 || in1 == out1;
  if (inPlace)
  {
    withInputMeters([&](auto meters) {
      for (int i = 0; i < nFrames; ++i)
        meterInput(meters, i);
      meters.Store(nFrames > 0);
    });
  }

  // Without oversampling, the gain-reduction meters run at the host rate: where they and the
  // host meters are in their common state, the chain leaves its gains in the room and all
  // twelve followers are stepped in the one pass at the end. Their recursions then wait side
  // by side, and the chain's loop carries none of their steps.
  EnvelopeFollower& reductionLevelLeft = mLevelMeters[kLevelGainReductionLeft];
  EnvelopeFollower& reductionLevelRight = mLevelMeters[kLevelGainReductionRight];
  EnvelopeFollower& reductionPeakLeft = mPeakHoldMeters[kPeakGainReductionLeft];
  EnvelopeFollower& reductionPeakRight = mPeakHoldMeters[kPeakGainReductionRight];
  const bool gainsMeteredAtTheEnd =
    mOversampler->Factor() == 1 && !inPlace && out0 != out1 && nIn == 2 && nOut == 2 && nFrames > 0 &&
    2 * static_cast<size_t>(nFrames) <= mGainRoom.size() &&
    CanMeterInOnePass(mLevelMeters[kLevelInputLeft], mLevelMeters[kLevelInputRight], EnvelopeFollower::kLevelMode,
                      nFrames) &&
    CanMeterInOnePass(mLevelMeters[kLevelOutputLeft], mLevelMeters[kLevelOutputRight], EnvelopeFollower::kLevelMode,
                      nFrames) &&
    CanMeterInOnePass(reductionLevelLeft, reductionLevelRight, EnvelopeFollower::kGainReductionMode, nFrames);
  double* const gainsLeft = gainsMeteredAtTheEnd ? mGainRoom.data() : nullptr;
  double* const gainsRight = gainsMeteredAtTheEnd ? mGainRoom.data() + nFrames : nullptr;

  if (mOversampler->Factor() == 1)
    ProcessSamples(inputs, outputs, nFrames, nIn, nOut, gainsLeft, gainsRight);
  else
    mOversampler->Process(inputs, outputs, nFrames, nIn, nOut, [&](double** up, double** chainOut, int count) {
      ProcessSamples(up, chainOut, count, nIn, nOut);
    });

  // The final clamp uses 10^(ceiling/20), which the clipper's curve (2^(ceiling/6)) stays under;
  // the output meters then see what leaves the plug-in. Apart from in-place blocks (and a mono
  // output, clamped twice over), the meters' common state takes one pass for the clamp and all
  // eight followers (twelve, with the gain-reduction meters' gains).
  const double lower[2] = {mClippers[0].LowerClamp(), mClippers[1].LowerClamp()};
  const double upper[2] = {mClippers[0].UpperClamp(), mClippers[1].UpperClamp()};
  bool clamped = false;
  bool metered = false;
  if (!inPlace && out0 != out1)
  {
    const HostMeterFollowers followers{
      {&mLevelMeters[kLevelInputLeft], &mLevelMeters[kLevelInputRight], &mLevelMeters[kLevelOutputLeft],
       &mLevelMeters[kLevelOutputRight]},
      {&mPeakHoldMeters[kPeakInputLeft], &mPeakHoldMeters[kPeakInputRight], &mPeakHoldMeters[kPeakOutputLeft],
       &mPeakHoldMeters[kPeakOutputRight]}};
    const GainReductionMeterBlock reductions{
      {&reductionLevelLeft, &reductionLevelRight}, {&reductionPeakLeft, &reductionPeakRight}, gainsLeft, gainsRight};
    metered = ClampAndMeterHostBlock(followers, in0, in1, Lane0(meterGain), out0, out1, lower, upper, nFrames, clamped,
                                     gainsMeteredAtTheEnd ? &reductions : nullptr);
  }
  if (gainsMeteredAtTheEnd && !metered)
  {
    // The one pass found a peak it cannot hold: the gain-reduction meters step frame by frame
    // here, the host meters below.
    WithStereoMeters(reductionLevelLeft, reductionLevelRight, reductionPeakLeft, reductionPeakRight, nFrames,
                     [&](auto meters) {
                       for (int i = 0; i < nFrames; ++i)
                         meters.ProcessGainReduction(_mm_setr_pd(gainsLeft[i], gainsRight[i]));
                       meters.Store(true);
                     });
  }
  if (!clamped)
  {
    block::Clamp(out0, nFrames, lower[0], upper[0]);
    block::Clamp(out1, nFrames, lower[1], upper[1]);
  }
  auto meterOutput = [&](auto& meters, int i) { meters.Process(_mm_setr_pd(out0[i], out1[i])); };
  if (!metered)
  {
    WithStereoMeters(mLevelMeters[kLevelOutputLeft], mLevelMeters[kLevelOutputRight], mPeakHoldMeters[kPeakOutputLeft],
                     mPeakHoldMeters[kPeakOutputRight], nFrames, [&](auto outputMeters) {
                       if (inPlace)
                       {
                         for (int i = 0; i < nFrames; ++i)
                           meterOutput(outputMeters, i);
                       }
                       else
                       {
                         withInputMeters([&](auto inputMeters) {
                           for (int i = 0; i < nFrames; ++i)
                           {
                             meterInput(inputMeters, i);
                             meterOutput(outputMeters, i);
                           }
                           inputMeters.Store(nFrames > 0);
                         });
                       }
                       outputMeters.Store(nFrames > 0);
                     });
  }

  // At most one tick per block; the remainder carries over.
  mTickCounter += nFrames;
  if (mTickCounter >= mTickLength)
  {
    mTickCounter %= mTickLength;
    mMeterTick = true;
  }
}

void Velquin::ProcessSamples(double** inputs, double** outputs, int count, int nInputs, int nOutputs,
                             double* gainsLeft, double* gainsRight) noexcept
{
  // Both chains run on channel 0 unless the block is stereo in and out; the right chain then
  // writes last, so its result is what channel 0 keeps.
  const bool stereo = nInputs == 2 && nOutputs == 2;
  ChainSettings settings;
  settings.volume = DbToAmp(mCeiling.load());
  settings.volumeMode = mCeilingMode.load() == 1;
  settings.segmentMode =
    mLimitMode.load() != 0 ? LookAheadLimiter::kSoftSegments : LookAheadLimiter::kHardSegments;
  settings.link = mChannelLink.load() / 100.0;
  settings.saturate = mSatMode.load() != 0 && mGain.load() > 0.0 && mSaturators[0].Normaliser() != 0.0 &&
                      mSaturators[1].Normaliser() != 0.0;
  ChainUnits units{*mLimiters,
                   mClippers,
                   mSaturators,
                   mLevelMeters[kLevelGainReductionLeft],
                   mLevelMeters[kLevelGainReductionRight],
                   mPeakHoldMeters[kPeakGainReductionLeft],
                   mPeakHoldMeters[kPeakGainReductionRight]};
  const double* inL = inputs[0];
  const double* inR = stereo ? inputs[1] : inputs[0];
  double* outL = outputs[0];
  double* outR = stereo ? outputs[1] : outputs[0];
  if (gainsLeft != nullptr && gainsRight != nullptr)
  {
    MetersLater meters;
    if (mWideChain)
      RunChainWide(units, meters, settings, inL, inR, outL, outR, count, gainsLeft, gainsRight);
    else
      RunChain(units, meters, settings, inL, inR, outL, outR, count, gainsLeft, gainsRight);
    return;
  }
  WithStereoMeters(units.levelLeft, units.levelRight, units.peakLeft, units.peakRight, count, [&](auto meters) {
    if (mWideChain)
      RunChainWide(units, meters, settings, inL, inR, outL, outR, count, nullptr, nullptr);
    else
      RunChain(units, meters, settings, inL, inR, outL, outR, count, nullptr, nullptr);
  });
}

double Velquin::GetGainReductionDb()
{
  // The channel with less reduction speaks for both.
  const double left = mLevelMeters[kLevelGainReductionLeft].Value();
  const double right = mLevelMeters[kLevelGainReductionRight].Value();
  return LinearToDb(std::max(left, right));
}

} // namespace velquin
