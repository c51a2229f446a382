#include "core/dsp/LookAheadLimiter.h"

#include <algorithm>
#include <cassert>

namespace velquin {

namespace {

// Automatic release starts to lengthen 7 dB below the threshold.
constexpr double kAutoReleaseKneeDb = 7.0;

void ResetFollower(EnvelopeFollower& follower) noexcept
{
  follower.Reset();
  follower.SetMode(EnvelopeFollower::kLevelMode);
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
  mSmoothedGain = 1.0;
  mLastOverDb = -1.0;
  mLastAutoReleaseCoefficient = 0.0;

  ResetFollower(mGainSmoother);
  ResetFollower(mLevelDetector);
  ResetFollower(mAutoReleaseDetector);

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
  mRingSize = kEntryWidth * length;
  mRing.reset();
  mRing = std::make_unique<double[]>(static_cast<size_t>(mRingSize)); // zero-filled
  mWritePosition = 0;

  // A segment of length counter L glides over about twice its length: 10^(-1/(2 max(L, 1))).
  mGlideCoefficients = std::make_unique<double[]>(static_cast<size_t>(length) + 1);
  for (int32_t l = 0; l <= length; ++l)
    mGlideCoefficients[l] = std::pow(10.0, -1.0 / (2.0 * std::max<int32_t>(l, 1)));

  ResetBuffer();
}

void LookAheadLimiter::ResetBuffer() noexcept
{
  for (int32_t i = 0; i < mRingSize; i += kEntryWidth)
  {
    mRing[i] = 0.0;
    mRing[i + 1] = 1.0;
    mRing[i + 2] = 0.0;
  }
}

void LookAheadLimiter::SetParams(double thresholdDb, double inputGainDb, double attackSeconds, double releaseSeconds,
                                 int32_t autoRelease) noexcept
{
  mThreshold.store(std::exp(thresholdDb / mDbDivisor));
  mInputGain.store(std::exp(inputGainDb / mDbDivisor));
  mThresholdDb.store(thresholdDb);
  mAttackSeconds.store(attackSeconds);
  mReleaseSeconds.store(releaseSeconds);
  mAutoRelease.store(autoRelease);

  for (EnvelopeFollower* follower : {&mGainSmoother, &mAutoReleaseDetector})
  {
    follower->SetAttackCoefficient(0.0);
    follower->SetReleaseCoefficient(0.0);
    follower->SetHoldLength(0);
  }
  mLevelDetector.SetAttackCoefficient(EnvelopeFollower::CoefficientFor(attackSeconds, mRate));
  mLevelDetector.SetReleaseCoefficient(EnvelopeFollower::CoefficientFor(releaseSeconds, mRate));
  mLevelDetector.SetHoldLength(0);
}

double LookAheadLimiter::AutoReleaseCoefficient(double level) noexcept
{
  double overDb = LinearToDb(level) - mThresholdDb.load() + kAutoReleaseKneeDb;
  if (!(overDb > 0.0))
    overDb = 0.0;
  if (overDb != mLastOverDb)
  {
    mLastOverDb = overDb;
    mLastAutoReleaseCoefficient = EnvelopeFollower::CoefficientFor(AutoReleaseSeconds(overDb), mRate);
  }
  return mLastAutoReleaseCoefficient;
}

} // namespace velquin
