#include "core/dsp/LookAheadLimiter.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numbers>

namespace velquin {

namespace {

void ResetFollower(EnvelopeFollower& follower) noexcept
{
  follower.Reset();
  follower.SetMode(EnvelopeFollower::kLevelMode);
}

// Coefficients 0 and no hold: the follower takes each input as it comes.
void MakeInstant(EnvelopeFollower& follower) noexcept
{
  follower.SetAttackCoefficient(0.0);
  follower.SetReleaseCoefficient(0.0);
  follower.SetHoldLength(0);
}

} // namespace

void LookAheadLimiter::Init(double samplesPerSecond, double lookAheadMs)
{
  mSegmentSign = 0;
  mSegmentLength = 0;
  mSegmentPeak = 0.0;
  mHeldGain = 1.0;
  mPreviousSample = 0.0;
  mRate = samplesPerSecond;
  mMinusLn10PerRate = -std::numbers::ln10 / samplesPerSecond;
  mAutoReleaseCurve = AutoReleaseCurve::At(mThresholdDb, mMinusLn10PerRate);
  mSmoothedGain = 1.0;
  mLastAutoReleaseKey = std::numeric_limits<double>::quiet_NaN();
  mLastAutoReleaseCoefficient = 0.0;

  ResetFollower(mGainSmoother);
  ResetFollower(mLevelDetector);
  ResetFollower(mAutoReleaseDetector);
  // The automatic-release detector reads the level sample by sample for good. The gain
  // smoother starts without a glide; from then on only the segments taken out of the ring set
  // it (Hard mode), so that no settings change cuts a glide short.
  MakeInstant(mAutoReleaseDetector);
  MakeInstant(mGainSmoother);

  mLookAheadMs = lookAheadMs;
  mDbDivisor = kSixDbPerDoublingDivisor;

  int32_t length = 0;
  const double samples = lookAheadMs / 1000.0 * samplesPerSecond;
  if (samples >= 1.0)
    length = samples < 1e8 ? static_cast<int32_t>(samples) : 100000000;
  // The two look-ahead times of the plug-in keep the same ring at every rate.
  if (lookAheadMs == 10.0)
    length = kShortLookAheadLength;
  else if (lookAheadMs == 50.0)
    length = kLongLookAheadLength;
  length = std::max<int32_t>(length, 1);

  mLookAheadLength = length;
  mRingEntries = length + kRunRoom + 1;
  mRing.reset();
  mSamples.reset();
  // One spare entry past the ring: the stereo pair writes the gains it drops there, so that
  // choosing where a segment's gain goes is a conditional index, not a pointer select.
  mRing = std::make_unique<double[]>(static_cast<size_t>(kEntryWidth) * (static_cast<size_t>(mRingEntries) + 1));
  mSamples = std::make_unique<double[]>(static_cast<size_t>(mRingEntries));
  mWritePosition = 0;

  // A segment of length counter L glides over about twice its length: 10^(-1/(2 max(L, 1))).
  mGlideCoefficients = std::make_unique<double[]>(static_cast<size_t>(length) + 1);
  for (int32_t l = 0; l <= length; ++l)
    mGlideCoefficients[l] = std::pow(10.0, -1.0 / (2.0 * std::max<int32_t>(l, 1)));

  ResetBuffer();
  // The block kernels choose their instruction set at the first call: here, not on the audio
  // thread.
  block::TargetName();
}

void LookAheadLimiter::ResetBuffer() noexcept
{
  for (int32_t i = 0; i < mRingEntries; ++i)
  {
    mRing[kEntryWidth * i] = 1.0;
    mRing[kEntryWidth * i + 1] = 0.0;
    mSamples[i] = 0.0;
  }
}

void LookAheadLimiter::SetParams(double thresholdDb, double inputGainDb, double attackSeconds, double releaseSeconds,
                                 int32_t autoRelease) noexcept
{
  mThreshold = std::exp(thresholdDb / mDbDivisor);
  mInputGain = std::exp(inputGainDb / mDbDivisor);
  mThresholdDb = thresholdDb;
  mAttackSeconds = attackSeconds;
  mReleaseSeconds = releaseSeconds;
  mAutoRelease = autoRelease;

  // The gain smoother and the automatic-release detector are signal state here, not
  // settings: Init sets them up and Process glides the smoother, so they are left alone.
  mLevelDetector.SetAttackCoefficient(EnvelopeFollower::CoefficientFor(attackSeconds, mRate));
  mLevelDetector.SetReleaseCoefficient(EnvelopeFollower::CoefficientFor(releaseSeconds, mRate));
  mLevelDetector.SetHoldLength(0);
}

LookAheadLimiter::Running LookAheadLimiter::Load() noexcept
{
  Running r;
  r.inputGain = mInputGain;
  r.threshold = mThreshold;
  r.thresholdDb = mThresholdDb;
  r.autoRelease = mAutoRelease;
  r.lookAheadLength = mLookAheadLength;
  r.ringEntries = mRingEntries;
  r.writePosition = mWritePosition;
  r.ring = mRing.get();
  r.samples = mSamples.get();
  r.glideCoefficients = mGlideCoefficients.get();
  r.segmentSign = mSegmentSign;
  r.segmentLength = mSegmentLength;
  r.segmentPeak = mSegmentPeak;
  r.heldGain = mHeldGain;
  r.previousSample = mPreviousSample;
  r.smoothedGain = mSmoothedGain;
  r.autoReleaseLevel = 0.0;
  // The curve costs powers and a logarithm: only a new threshold, or a rate in Init, renews it.
  if (!(mAutoReleaseCurve.thresholdDb == r.thresholdDb))
    mAutoReleaseCurve = AutoReleaseCurve::At(r.thresholdDb, mMinusLn10PerRate);
  r.autoReleaseCurve = mAutoReleaseCurve;
  r.glideChanged = false;
  r.autoReleaseFollowed = false;
  // The rate only changes in Init, which empties the cache; a new threshold does here.
  r.lastAutoReleaseKey =
    mLastAutoReleaseThresholdDb == r.thresholdDb ? mLastAutoReleaseKey : std::numeric_limits<double>::quiet_NaN();
  r.lastAutoReleaseCoefficient = mLastAutoReleaseCoefficient;
  r.levelDetector = mLevelDetector.Load();
  r.autoReleaseDetector = mAutoReleaseDetector.Load();
  r.gainSmoother = mGainSmoother.Load();
  return r;
}

void LookAheadLimiter::Store(Running& r) noexcept
{
  mWritePosition = r.writePosition;
  mSegmentSign = r.segmentSign;
  mSegmentLength = r.segmentLength;
  mSegmentPeak = r.segmentPeak;
  mHeldGain = r.heldGain;
  mPreviousSample = r.previousSample;
  mSmoothedGain = r.smoothedGain;
  mLevelDetector.Store(r.levelDetector);
  mAutoReleaseDetector.Store(r.autoReleaseDetector);
  mGainSmoother.Store(r.gainSmoother);
  if (r.autoReleaseFollowed)
  {
    // The detector keeps the coefficient of the last sample's level, as if every sample had
    // set it. The attack coefficient from SetParams stays valid.
    mLevelDetector.SetReleaseCoefficient(AutoReleaseCoefficient(r));
    mLevelDetector.SetHoldLength(0);
  }
  if (r.glideChanged)
  {
    mGainSmoother.SetAttackCoefficient(r.gainSmoother.attackCoefficient);
    mGainSmoother.SetReleaseCoefficient(r.gainSmoother.releaseCoefficient);
    mGainSmoother.SetHoldLength(0);
  }
  mLastAutoReleaseKey = r.lastAutoReleaseKey;
  mLastAutoReleaseThresholdDb = r.thresholdDb;
  mLastAutoReleaseCoefficient = r.lastAutoReleaseCoefficient;
}

} // namespace velquin
