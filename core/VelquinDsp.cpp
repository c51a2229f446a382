#include "core/Velquin.h"

#include <algorithm>
#include <cmath>

#include "core/dsp/Decibels.h"
#include "core/dsp/LimiterPair.h"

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

} // namespace

void Velquin::InitDsp()
{
  const double sampleRate = mSampleRate.load();
  const int blockSize = mBlockSize.load();
  const int factor = OversamplingFactorOfOsMode(mOsMode.load());

  mOversampler.Build(factor, kMaxOversamplingFactor, sampleRate, blockSize);

  mTickPeriodMs = 1000.0 / 60.0;
  const double lookAheadMs = mLookAhead.load() == 1 ? kLongLookAheadMs : kShortLookAheadMs;
  for (LookAheadLimiter& limiter : mLimiters)
    limiter.Init(factor * sampleRate, lookAheadMs);
  for (CeilingClipper& clipper : mClippers)
    clipper.Reset();
  for (SineSaturator& saturator : mSaturators)
    saturator.Reset();

  mTickCounter = 0;
  // Rates below 60 Hz would give no samples per tick; such a rate ticks every sample.
  mTickLength = std::max(1, static_cast<int>(mTickPeriodMs * 0.001 * sampleRate));

  ConfigureLevelMeters(mLevelMeters, sampleRate, factor);
  ConfigurePeakHoldMeters(mPeakHoldMeters, sampleRate, factor);

  UpdateDspCoefficients();
  mComputedLatency = ComputeLatency();
}

void Velquin::UpdateDspCoefficients()
{
  const double attackSeconds = mAttack.load() / 1000.0;
  const double releaseSeconds = mRelease.load() / 1000.0;
  const int autoRelease = mAutoRelease.load();
  const double gainDb = mGain.load();
  const double driveDb = mDrive.load();
  // In the Volume mode the ceiling becomes an output volume: limiter and clipper work against 0 dB.
  const double ceilingDb = mCeilingMode.load() == 1 ? 0.0 : mCeiling.load();

  for (LookAheadLimiter& limiter : mLimiters)
    limiter.SetParams(ceilingDb, gainDb, attackSeconds, releaseSeconds, autoRelease);
  for (CeilingClipper& clipper : mClippers)
    clipper.SetParams(driveDb, ceilingDb, -driveDb);
  for (SineSaturator& saturator : mSaturators)
    saturator.SetGainDb(gainDb);
}

void Velquin::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  platform::ScopedLock lock(mDspLock);

  if (GetHost() == kHostProTools && mRequestedLatency.load() != GetLatency())
    SetLatency(mRequestedLatency.load());

  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  double* out0 = outputs[0];
  double* out1 = outputs[1];

  // Input meters show the level after input gain and drive.
  {
    const double meterGain = DbToAmp(mGain.load()) * DbToAmp(mDrive.load());
    const double* in0 = inputs[0];
    const double* in1 = inputs[1];
    // Followers in locals for the block; displays only ever want a recent value.
    EnvelopeFollower::Running levelL = mLevelMeters[kLevelInputLeft].Load();
    EnvelopeFollower::Running levelR = mLevelMeters[kLevelInputRight].Load();
    EnvelopeFollower::Running peakL = mPeakHoldMeters[kPeakInputLeft].Load();
    EnvelopeFollower::Running peakR = mPeakHoldMeters[kPeakInputRight].Load();
    for (int i = 0; i < nFrames; ++i)
    {
      const double left = meterGain * in0[i];
      const double right = meterGain * in1[i];
      levelL.Process(left);
      levelR.Process(right);
      peakL.Process(left);
      peakR.Process(right);
    }
    mLevelMeters[kLevelInputLeft].Store(levelL);
    mLevelMeters[kLevelInputRight].Store(levelR);
    mPeakHoldMeters[kPeakInputLeft].Store(peakL);
    mPeakHoldMeters[kPeakInputRight].Store(peakR);
  }

  if (mOversampler.Factor() == 1)
  {
    ProcessSamples(inputs, outputs, nFrames, nIn, nOut);
  }
  else if (!mOversampler.IsBuilt() || nFrames > mOversampler.UpInputLength())
  {
    // A rate the resamplers could not be built for left the previous build in place, whose
    // buffers may be shorter than this block: silence instead of writing past them.
    std::fill_n(out0, nFrames, 0.0);
    std::fill_n(out1, nFrames, 0.0);
  }
  else
  {
    // The host's buffers are only read: up-sampling works on the oversampler's own copies.
    int oversampledCount = 0;
    for (int c = 0; c < nIn; ++c)
    {
      std::copy_n(inputs[c], nFrames, mOversampler.InputCopy(c));
      oversampledCount = mOversampler.UpSample(c, nFrames);
    }
    // The chain's output buffers hold DownInputLength() samples per channel.
    oversampledCount = std::min(oversampledCount, mOversampler.DownInputLength());
    ProcessSamples(mOversampler.UpOutputs(), mOversampler.OutputPointers(), oversampledCount, nIn, nOut);
    int downsampledCount = 0;
    for (int c = 0; c < nOut; ++c)
      downsampledCount = mOversampler.DownSample(c, oversampledCount);
    if (downsampledCount == nFrames)
    {
      for (int c = 0; c < nOut; ++c)
        std::copy_n(mOversampler.DownOutputs()[c], nFrames, outputs[c]);
    }
    else
    {
      // The resamplers are still filling after a rebuild or factor change: silence rather than
      // samples out of step with the block.
      std::fill_n(out0, nFrames, 0.0);
      std::fill_n(out1, nFrames, 0.0);
    }
  }

  // The final clamp uses 10^(ceiling/20), which the clipper's curve (2^(ceiling/6)) stays under;
  // the output meters then see what leaves the plug-in.
  {
    const double upper0 = mClippers[0].UpperClamp(), lower0 = mClippers[0].LowerClamp();
    const double upper1 = mClippers[1].UpperClamp(), lower1 = mClippers[1].LowerClamp();
    EnvelopeFollower::Running levelL = mLevelMeters[kLevelOutputLeft].Load();
    EnvelopeFollower::Running levelR = mLevelMeters[kLevelOutputRight].Load();
    EnvelopeFollower::Running peakL = mPeakHoldMeters[kPeakOutputLeft].Load();
    EnvelopeFollower::Running peakR = mPeakHoldMeters[kPeakOutputRight].Load();
    for (int i = 0; i < nFrames; ++i)
    {
      const double left = std::max(lower0, std::min(upper0, out0[i]));
      const double right = std::max(lower1, std::min(upper1, out1[i]));
      out0[i] = left;
      out1[i] = right;
      levelL.Process(left);
      levelR.Process(right);
      peakL.Process(left);
      peakR.Process(right);
    }
    mLevelMeters[kLevelOutputLeft].Store(levelL);
    mLevelMeters[kLevelOutputRight].Store(levelR);
    mPeakHoldMeters[kPeakOutputLeft].Store(peakL);
    mPeakHoldMeters[kPeakOutputRight].Store(peakR);
  }

  // At most one tick per block; the remainder carries over.
  mTickCounter += nFrames;
  if (mTickCounter >= mTickLength)
  {
    mTickCounter %= mTickLength;
    mMeterTick = true;
  }
}

// Flattened: the limiters, clippers and followers inline into their loops, so the two
// channels' independent work interleaves instead of running call by call.
__attribute__((flatten)) void Velquin::ProcessSamples(double** inputs, double** outputs, int count, int nInputs,
                                                      int nOutputs) noexcept
{
  // Both chains run on channel 0 unless the block is stereo in and out; the right chain then
  // writes last, so its result is what channel 0 keeps.
  const bool stereo = nInputs == 2 && nOutputs == 2;
  const double* inL = inputs[0];
  const double* inR = stereo ? inputs[1] : inputs[0];
  double* outL = outputs[0];
  double* outR = stereo ? outputs[1] : outputs[0];

  const double volume = DbToAmp(mCeiling.load());
  const bool volumeMode = mCeilingMode.load() == 1;
  const int segmentMode = mLimitMode.load() != 0 ? LookAheadLimiter::kSoftSegments : LookAheadLimiter::kHardSegments;
  const double link = mChannelLink.load() / 100.0;
  const bool saturate = mSatMode.load() != 0 && mGain.load() > 0.0 && mSaturators[0].Normaliser() != 0.0 &&
                        mSaturators[1].Normaliser() != 0.0;

  LookAheadLimiter& limiterL = mLimiters[0];
  LookAheadLimiter& limiterR = mLimiters[1];
  CeilingClipper& clipperL = mClippers[0];
  CeilingClipper& clipperR = mClippers[1];

  EnvelopeFollower::Running levelReductionL = mLevelMeters[kLevelGainReductionLeft].Load();
  EnvelopeFollower::Running levelReductionR = mLevelMeters[kLevelGainReductionRight].Load();
  EnvelopeFollower::Running peakReductionL = mPeakHoldMeters[kPeakGainReductionLeft].Load();
  EnvelopeFollower::Running peakReductionR = mPeakHoldMeters[kPeakGainReductionRight].Load();

  // The limiters run a chunk at a time, each on its own state in registers; linking, clipping
  // and metering then walk the chunk. The chunk's input is read in full before its output is
  // written, so in-place buffers are safe.
  constexpr int kChunk = 64;
  double delayedL[kChunk], delayedR[kChunk], gainsL[kChunk], gainsR[kChunk];
  for (int start = 0; start < count; start += kChunk)
  {
    const int n = std::min(kChunk, count - start);
    LimiterPair::ProcessBlock(limiterL, limiterR, inL + start, inR + start, delayedL, delayedR, gainsL, gainsR, n,
                              segmentMode);

    for (int j = 0; j < n; ++j)
    {
      const double dL = delayedL[j];
      const double dR = delayedR[j];
      const double gL = gainsL[j];
      const double gR = gainsR[j];
      const double linked = std::min(gL, gR);
      double yL = ((1.0 - link) * gL + link * linked) * dL;
      double yR = ((1.0 - link) * gR + link * linked) * dR;

      if (saturate)
      {
        yL = mSaturators[0].Process(yL);
        yR = mSaturators[1].Process(yR);
      }

      double wL = clipperL.Process(yL);
      double wR = clipperR.Process(yR);

      // The meters show each channel's own reduction, not the linked one.
      const double reductionL = gL * clipperL.GainRatio();
      const double reductionR = gR * clipperR.GainRatio();
      levelReductionL.Process(reductionL);
      levelReductionR.Process(reductionR);
      peakReductionL.Process(reductionL);
      peakReductionR.Process(reductionR);

      if (volumeMode)
      {
        wL *= volume;
        wR *= volume;
      }
      outL[start + j] = wL;
      outR[start + j] = wR;
    }
  }

  mLevelMeters[kLevelGainReductionLeft].Store(levelReductionL);
  mLevelMeters[kLevelGainReductionRight].Store(levelReductionR);
  mPeakHoldMeters[kPeakGainReductionLeft].Store(peakReductionL);
  mPeakHoldMeters[kPeakGainReductionRight].Store(peakReductionR);
}

double Velquin::GetGainReductionDb()
{
  // The channel with less reduction speaks for both.
  const double left = mLevelMeters[kLevelGainReductionLeft].Value();
  const double right = mLevelMeters[kLevelGainReductionRight].Value();
  return LinearToDb(std::max(left, right));
}

} // namespace velquin
