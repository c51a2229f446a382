/*
 * Runs one block of the stereo chain through block::RunStereoChain. It loads every unit's running
 * state into local copies and checks all the preconditions before anything is stored, so a false
 * return leaves the units as they were. When the checks pass, it packs the copies into one
 * block::StereoChainRun, runs the kernel, and writes back only the fields the kernel advances. It
 * stores the units last, after every copy has been updated.
 */
#include "core/dsp/StereoChain.h"

#include "core/dsp/ChainKernels.h"
#include "core/dsp/FollowerPair.h"

namespace velquin {

namespace {

// Copies the two followers' envelope and coefficients into lanes 0 and 1. It clears the rise flags
// so that, after the run, they report only what happened during the run.
void LoadLanes(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right,
               block::SteadyLanes& lanes) noexcept
{
  lanes.envelope[0] = left.envelope;
  lanes.envelope[1] = right.envelope;
  lanes.attack[0] = left.attackCoefficient;
  lanes.attack[1] = right.attackCoefficient;
  lanes.release[0] = left.releaseCoefficient;
  lanes.release[1] = right.releaseCoefficient;
  lanes.lastRise[0] = lanes.lastRise[1] = false;
  lanes.rose[0] = lanes.rose[1] = false;
}

// A steady follower after at least one step: a rise holds (for no samples), any other step
// releases, and a rise restarts the hold counter.
void StepsTaken(EnvelopeFollower::Running& follower, double envelope, bool lastRise, bool rose) noexcept
{
  follower.envelope = envelope;
  follower.state = lastRise ? EnvelopeFollower::kAttackHold : EnvelopeFollower::kReleasing;
  if (rose)
    follower.holdCounter = 0;
}

void UnpackLanes(const block::SteadyLanes& lanes, EnvelopeFollower::Running& left,
                 EnvelopeFollower::Running& right) noexcept
{
  // Writes back only envelope, state and hold counter. Each follower keeps the coefficients it was
  // loaded with.
  StepsTaken(left, lanes.envelope[0], lanes.lastRise[0], lanes.rose[0]);
  StepsTaken(right, lanes.envelope[1], lanes.lastRise[1], lanes.rose[1]);
}

// Exact zero for all four coefficients. This is the only auto-release detector pair that the run
// accepts.
bool BothInstant(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right) noexcept
{
  return left.attackCoefficient == 0.0 && left.releaseCoefficient == 0.0 && right.attackCoefficient == 0.0 &&
         right.releaseCoefficient == 0.0;
}

} // namespace

bool StereoChain::Process(const Units& units, const Settings& settings, const double* inL, const double* inR,
                          double* outL, double* outR, int32_t count) noexcept
{
  // Returns before any Load, so nothing has been read or changed.
  if (count <= 0)
    return false;
  const int32_t mode = settings.segmentMode;
  const bool hard = mode == LookAheadLimiter::kHardSegments;
  // Any mode other than hard or soft segments falls back to the caller.
  if (!hard && mode != LookAheadLimiter::kSoftSegments)
    return false;
  LookAheadLimiter::Running l = units.limiterLeft.Load();
  LookAheadLimiter::Running r = units.limiterRight.Load();
  // The run holds a single ring size, write position and look-ahead length, all taken from the
  // left limiter, so the right limiter must match. Both limiters must also agree on auto-release.
  if (l.ring == nullptr || r.ring == nullptr || l.ringSize != r.ringSize || l.writePosition != r.writePosition ||
      l.lookAheadLength != r.lookAheadLength || l.lookAheadLength < block::kStereoChainChunk + 2 ||
      (l.autoRelease != 0) != (r.autoRelease != 0))
    return false;
  const bool autoRelease = l.autoRelease != 0;
  if (!SteadyFollowerPair::Applies(l.levelDetector, r.levelDetector))
    return false;
  // The auto-release detectors are only checked when auto-release is on.
  if (autoRelease && !(SteadyFollowerPair::Applies(l.autoReleaseDetector, r.autoReleaseDetector) &&
                       BothInstant(l.autoReleaseDetector, r.autoReleaseDetector)))
    return false;
  // The gain smoothers matter only in hard mode, where they must also share coefficients.
  if (hard && !(SteadyFollowerPair::Applies(l.gainSmoother, r.gainSmoother) &&
                SteadyFollowerPair::HasEqualCoefficients(l.gainSmoother, r.gainSmoother)))
    return false;
  EnvelopeFollower::Running needleL = units.reductionNeedleLeft.Load();
  EnvelopeFollower::Running needleR = units.reductionNeedleRight.Load();
  EnvelopeFollower::Running peakL = units.reductionPeakLeft.Load();
  EnvelopeFollower::Running peakR = units.reductionPeakRight.Load();
  // Only the left peak follower's mode is tested here, next to the pair check.
  if (!SteadyFollowerPair::Applies(needleL, needleR, EnvelopeFollower::kGainReductionMode) ||
      !HoldingPeakPair::Applies(peakL, peakR, count) || peakL.mode != EnvelopeFollower::kGainReductionMode)
    return false;

  block::StereoChainRun run;
  run.segmentMode = mode;
  run.autoRelease = autoRelease;
  run.lookAheadLength = l.lookAheadLength;
  run.ringSize = l.ringSize;
  run.writePosition = l.writePosition;
  // Pointers let both loops treat the channels alike and write back into the same local copies.
  LookAheadLimiter::Running* const limiters[2] = {&l, &r};
  for (int c = 0; c < 2; ++c)
  {
    const LookAheadLimiter::Running& limiter = *limiters[c];
    run.inputGain[c] = limiter.inputGain;
    run.threshold[c] = limiter.threshold;
    run.ring[c] = limiter.ring;
    run.glideCoefficients[c] = limiter.glideCoefficients;
    run.autoReleaseCurve[c] = limiter.autoReleaseCurve;
    run.segmentSign[c] = limiter.segmentSign;
    run.segmentLength[c] = limiter.segmentLength;
    run.segmentPeak[c] = limiter.segmentPeak;
    run.heldGain[c] = limiter.heldGain;
    run.previousSample[c] = limiter.previousSample;
    run.smoothedGain[c] = limiter.smoothedGain;
    // The auto-release level starts from the detector's envelope and returns as both the
    // detector's envelope and the limiter's own level.
    run.autoReleaseLevel[c] = limiter.autoReleaseDetector.envelope;
    run.autoReleaseLastRise[c] = run.autoReleaseRose[c] = false;
    run.glided[c] = false;
  }
  LoadLanes(l.levelDetector, r.levelDetector, run.detector);
  LoadLanes(l.gainSmoother, r.gainSmoother, run.smoother);

  run.link = settings.link;
  run.saturate = settings.saturate;
  // Saturators go in by pointer and are never written back. Clippers are loaded by value.
  run.saturators[0] = &units.saturatorLeft;
  run.saturators[1] = &units.saturatorRight;
  CeilingClipper* const clippers[2] = {&units.clipperLeft, &units.clipperRight};
  for (int c = 0; c < 2; ++c)
  {
    const CeilingClipper::Running clip = clippers[c]->Load();
    run.driveGain[c] = clip.driveGain;
    run.kneeStart[c] = clip.kneeStart;
    run.kneeHeight[c] = clip.kneeHeight;
    run.inverseKneeHeight[c] = clip.inverseKneeHeight;
    run.gainRatio[c] = clip.gainRatio;
  }
  run.volumeMode = settings.volumeMode;
  run.volume = settings.volume;
  LoadLanes(needleL, needleR, run.reductionNeedles);
  run.reductionPeak[0] = peakL.envelope;
  run.reductionPeak[1] = peakR.envelope;
  run.reductionPeakCounter[0] = peakL.holdCounter;
  run.reductionPeakCounter[1] = peakR.holdCounter;

  // On failure nothing is stored, because every change so far is on local copies.
  if (!block::RunStereoChain(run, inL, inR, outL, outR, count))
    return false;

  // There is one shared position, since the two limiters were checked to be equal.
  l.writePosition = r.writePosition = run.writePosition;
  for (int c = 0; c < 2; ++c)
  {
    LookAheadLimiter::Running& limiter = *limiters[c];
    limiter.segmentSign = static_cast<int32_t>(run.segmentSign[c]);
    limiter.segmentLength = run.segmentLength[c];
    limiter.segmentPeak = run.segmentPeak[c];
    limiter.heldGain = run.heldGain[c];
    limiter.previousSample = run.previousSample[c];
    limiter.smoothedGain = run.smoothedGain[c];
    // This is written back only under auto-release, matching the check that let the detectors in.
    if (autoRelease)
    {
      StepsTaken(limiter.autoReleaseDetector, run.autoReleaseLevel[c], run.autoReleaseLastRise[c],
                 run.autoReleaseRose[c]);
      limiter.autoReleaseLevel = run.autoReleaseLevel[c];
      limiter.autoReleaseFollowed = true;
    }
    // In hard mode the kernel may change the smoother coefficients. glideChanged is OR'd so that
    // an earlier flag is not cleared.
    if (hard)
    {
      limiter.gainSmoother.attackCoefficient = run.smoother.attack[c];
      limiter.gainSmoother.releaseCoefficient = run.smoother.release[c];
      limiter.glideChanged = limiter.glideChanged || run.glided[c];
    }
  }
  // The smoother lanes are loaded in every mode but unpacked only in hard mode, the only mode
  // where they were checked as steady.
  UnpackLanes(run.detector, l.levelDetector, r.levelDetector);
  if (hard)
    UnpackLanes(run.smoother, l.gainSmoother, r.gainSmoother);
  // The limiters are stored only after every field has been updated.
  units.limiterLeft.Store(l);
  units.limiterRight.Store(r);

  for (int c = 0; c < 2; ++c)
  {
    // The clipper is reloaded and only gainRatio is replaced, so its other fields stay as stored.
    CeilingClipper::Running clip = clippers[c]->Load();
    clip.gainRatio = run.gainRatio[c];
    clippers[c]->Store(clip);
  }
  // The peak followers get only envelope and hold counter; their state stays as loaded.
  UnpackLanes(run.reductionNeedles, needleL, needleR);
  peakL.envelope = run.reductionPeak[0];
  peakR.envelope = run.reductionPeak[1];
  peakL.holdCounter = run.reductionPeakCounter[0];
  peakR.holdCounter = run.reductionPeakCounter[1];
  units.reductionNeedleLeft.Store(needleL);
  units.reductionNeedleRight.Store(needleR);
  units.reductionPeakLeft.Store(peakL);
  units.reductionPeakRight.Store(peakR);
  return true;
}

} // namespace velquin
