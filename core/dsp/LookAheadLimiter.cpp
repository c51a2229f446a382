#include "core/dsp/LookAheadLimiter.h"

#include <algorithm>
#include <cassert>
#include <numbers>

namespace velquin {

namespace {

// Automatic release starts to lengthen 7 dB below the threshold, by a factor of 3.5 every
// 2.7 dB, from 3.5^-3.5 s.
constexpr double kAutoReleaseKneeDb = 7.0;
constexpr double kAutoReleaseDbPerStep = 2.7;
constexpr double kAutoReleaseOffset = 3.5;
const double kLn3Point5 = std::log(3.5);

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
  mMinusLn10PerRate = -std::numbers::ln10 / samplesPerSecond;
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

void LookAheadLimiter::StartSegment() noexcept
{
  if (mSegmentSign != 0)
  {
    // The segment has ended. A counter above the look-ahead length would reach back past the
    // ring: its gain is dropped.
    const int32_t length = mSegmentLength;
    if (length <= mLookAheadLength)
    {
      const double threshold = mThreshold.load();
      const double gain = mSegmentPeak > threshold ? threshold / mSegmentPeak : 1.0;
      // The entry of the segment's first sample, length + 1 entries back.
      double* entry = &mRing[WrapIndex(mWritePosition - kEntryWidth * (length + 1))];
      entry[1] = gain;
      entry[2] = static_cast<double>(length);
    }
  }
  mSegmentLength = 0;
  mSegmentPeak = 0.0;
}

void LookAheadLimiter::FollowAutoRelease(double magnitude) noexcept
{
  const double level = mAutoReleaseDetector.Process(magnitude);
  // The attack coefficient that SetParams computed from the same attack time stays valid.
  mLevelDetector.SetReleaseCoefficient(AutoReleaseCoefficient(level));
  mLevelDetector.SetHoldLength(0);
}

void LookAheadLimiter::TakeSegmentGain(const double* entry, int32_t segmentMode) noexcept
{
  mHeldGain = entry[1];
  if (segmentMode == kHardSegments)
  {
    // Glide over about twice the segment's length.
    const double coefficient = mGlideCoefficients[static_cast<int32_t>(entry[2])];
    mGainSmoother.SetAttackCoefficient(coefficient);
    mGainSmoother.SetReleaseCoefficient(coefficient);
    mGainSmoother.SetHoldLength(0);
  }
}

double LookAheadLimiter::AutoReleaseCoefficient(double level) noexcept
{
  double overDb = LinearToDb(level) - mThresholdDb.load() + kAutoReleaseKneeDb;
  if (!(overDb > 0.0))
    overDb = 0.0;
  if (overDb != mLastOverDb)
  {
    // 10^(-1/(rate T)) with T = 3.5^(over/2.7 - 3.5), written with two exponentials, which
    // cost far less than the two powers and differ from them only in rounding.
    mLastOverDb = overDb;
    mLastAutoReleaseCoefficient =
      std::exp(mMinusLn10PerRate * std::exp(kLn3Point5 * (kAutoReleaseOffset - overDb / kAutoReleaseDbPerStep)));
  }
  return mLastAutoReleaseCoefficient;
}

} // namespace velquin
