#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/Lanes.h"

namespace velquin {

// Two envelope followers stepped together, one per lane of an SSE2 register: the left and
// right meters of a stereo signal. Every step makes exactly the choices and computes exactly
// the values of EnvelopeFollower::Running::Process for each lane, but selects with masks
// instead of branching, so a signal that keeps flipping between rising and falling costs no
// mispredicted branches. Load() reads two followers, Store() writes back what the run changed.
class FollowerPair
{
public:
  FollowerPair(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right) noexcept
    : mLeft(left)
    , mRight(right)
  {
    mEnvelope = _mm_setr_pd(left.envelope, right.envelope);
    mAttack = _mm_setr_pd(left.attackCoefficient, right.attackCoefficient);
    mRelease = _mm_setr_pd(left.releaseCoefficient, right.releaseCoefficient);
    // States, counters and hold lengths are small integers, exact as doubles.
    mState = _mm_setr_pd(left.state, right.state);
    mHoldCounter = _mm_setr_pd(left.holdCounter, right.holdCounter);
    mHoldLength = _mm_setr_pd(left.holdLength, right.holdLength);
    const __m128d gainReductionMode = _mm_set1_pd(EnvelopeFollower::kGainReductionMode);
    mGainReductionLanes = _mm_cmpeq_pd(_mm_setr_pd(left.mode, right.mode), gainReductionMode);
  }

  static FollowerPair Load(const EnvelopeFollower& left, const EnvelopeFollower& right) noexcept
  {
    return FollowerPair(left.Load(), right.Load());
  }

  void Store(EnvelopeFollower& left, EnvelopeFollower& right) const noexcept
  {
    EnvelopeFollower::Running l = mLeft, r = mRight;
    Unpack(l, r);
    left.Store(l);
    right.Store(r);
  }

  // Writes the running values (envelope, state, hold counter, coefficients and hold length)
  // back into two records.
  void Unpack(EnvelopeFollower::Running& left, EnvelopeFollower::Running& right) const noexcept
  {
    SplitLanes(mEnvelope, left.envelope, right.envelope);
    SplitLanes(mState, left.state, right.state);
    SplitLanes(mHoldCounter, left.holdCounter, right.holdCounter);
    SplitLanes(mHoldLength, left.holdLength, right.holdLength);
    SplitLanes(mAttack, left.attackCoefficient, right.attackCoefficient);
    SplitLanes(mRelease, left.releaseCoefficient, right.releaseCoefficient);
  }

  // The lanes in `mask` glide: both coefficients become `coefficient`, without hold.
  void Retune(__m128d mask, __m128d coefficient) noexcept
  {
    mAttack = SelectLanes(mask, coefficient, mAttack);
    mRelease = SelectLanes(mask, coefficient, mRelease);
    mHoldLength = _mm_andnot_pd(mask, mHoldLength);
  }

  // One step of both followers; returns both values (lane 0 left, lane 1 right).
  __m128d Process(__m128d input) noexcept { return Process(input, mRelease); }

  // As Process, with this step's release coefficients given (an automatic release works them
  // out from the level); the stored ones stay.
  __m128d Process(__m128d input, __m128d releaseCoefficient) noexcept
  {
    const __m128d one = _mm_set1_pd(1.0);
    __m128d level = _mm_andnot_pd(_mm_set1_pd(-0.0), input);
    // Gain-reduction lanes: a gain above 1 is no reduction.
    level = SelectLanes(mGainReductionLanes, _mm_sub_pd(one, _mm_min_pd(level, one)), level);

    const __m128d value = mEnvelope;
    const __m128d rise = _mm_cmpgt_pd(level, value);
    const __m128d attackHold = _mm_cmpeq_pd(mState, _mm_set1_pd(EnvelopeFollower::kAttackHold));
    const __m128d releasing = _mm_cmpeq_pd(mState, _mm_set1_pd(EnvelopeFollower::kReleasing));
    const __m128d holdOver = _mm_cmpge_pd(mHoldCounter, mHoldLength);
    // Without a rise: a held follower whose hold is over starts releasing, one still holding
    // counts, a releasing one releases, an idle one rests.
    const __m128d release = _mm_andnot_pd(rise, _mm_or_pd(releasing, _mm_and_pd(attackHold, holdOver)));
    const __m128d holdTick = _mm_andnot_pd(rise, _mm_andnot_pd(holdOver, attackHold));

    const __m128d coefficient = SelectLanes(rise, mAttack, releaseCoefficient);
    const __m128d moved = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(value, level), coefficient), level);
    __m128d next = SelectLanes(_mm_or_pd(rise, release), moved, value);
    next = _mm_andnot_pd(_mm_cmplt_pd(next, _mm_set1_pd(EnvelopeFollower::kSnapToZero)), next);

    mHoldCounter = _mm_andnot_pd(rise, _mm_add_pd(mHoldCounter, _mm_and_pd(holdTick, one)));
    mState = SelectLanes(rise, _mm_set1_pd(EnvelopeFollower::kAttackHold),
                    SelectLanes(release, _mm_set1_pd(EnvelopeFollower::kReleasing), mState));
    mEnvelope = next;
    return SelectLanes(mGainReductionLanes, _mm_sub_pd(one, next), next);
  }

private:
  EnvelopeFollower::Running mLeft, mRight; // settings as loaded
  __m128d mEnvelope, mAttack, mRelease, mState, mHoldCounter, mHoldLength, mGainReductionLanes;
};

// Two level followers that hold for no samples and have both left their rest state: the
// limiter's detectors once signal has arrived. Their state machine then reduces to "rise with
// the attack coefficient, else release", which this step computes with the same values as
// FollowerPair and EnvelopeFollower, at a fraction of the instructions.
class SteadyFollowerPair
{
public:
  static bool Applies(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right,
                      int32_t mode = EnvelopeFollower::kLevelMode) noexcept
  {
    auto steady = [mode](const EnvelopeFollower::Running& f) {
      return f.state != EnvelopeFollower::kIdle && f.holdLength == 0 && f.mode == mode;
    };
    return steady(left) && steady(right);
  }
  // Followers whose attack and release coefficients are equal in both lanes need no choice
  // between them.
  static bool HasEqualCoefficients(const EnvelopeFollower::Running& left,
                                   const EnvelopeFollower::Running& right) noexcept
  {
    return left.attackCoefficient == left.releaseCoefficient && right.attackCoefficient == right.releaseCoefficient;
  }

  SteadyFollowerPair(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right) noexcept
    : mEnvelope(_mm_setr_pd(left.envelope, right.envelope))
    , mAttack(_mm_setr_pd(left.attackCoefficient, right.attackCoefficient))
    , mRelease(_mm_setr_pd(left.releaseCoefficient, right.releaseCoefficient))
  {
  }

  __m128d Process(__m128d input) noexcept { return Process(input, mRelease); }

  // As Process, with this step's release coefficients given.
  __m128d Process(__m128d input, __m128d releaseCoefficient) noexcept
  {
    const __m128d level = _mm_andnot_pd(_mm_set1_pd(-0.0), input);
    const __m128d rise = _mm_cmpgt_pd(level, mEnvelope);
    const __m128d coefficient = SelectLanes(rise, mAttack, releaseCoefficient);
    return Move(level, coefficient, rise);
  }

  // Process for gain-reduction followers: the input is a gain, the result the smoothed gain.
  __m128d ProcessGainReduction(__m128d gain) noexcept
  {
    const __m128d one = _mm_set1_pd(1.0);
    // A gain above 1 is no reduction.
    const __m128d level = _mm_sub_pd(one, _mm_min_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), gain), one));
    const __m128d rise = _mm_cmpgt_pd(level, mEnvelope);
    return _mm_sub_pd(one, Move(level, SelectLanes(rise, mAttack, mRelease), rise));
  }

  // Process for followers whose attack and release coefficients are equal (see
  // HasEqualCoefficients; Retune keeps them so), on inputs that are their own magnitude
  // (neither negative nor -0).
  __m128d ProcessEqual(__m128d level) noexcept { return Move(level, mAttack, _mm_cmpgt_pd(level, mEnvelope)); }

  // The lanes in `mask` glide: both coefficients become `coefficient`. Only the attack one
  // changes here, the one ProcessEqual reads; the release one catches up in
  // MatchReleaseToAttack, before Unpack.
  void Retune(__m128d mask, __m128d coefficient) noexcept { mAttack = SelectLanes(mask, coefficient, mAttack); }
  void MatchReleaseToAttack() noexcept { mRelease = mAttack; }

  // `count` steps of Process at once for followers whose coefficients are all 0 (the
  // automatic release's instantaneous detector), on the inputs left[j] x gain and right[j] x
  // gain: each step's value is then the input's magnitude, snapped to 0 below kSnapToZero, as
  // long as the envelope and every input are finite (so that (envelope - level) x 0 is exactly
  // 0). No step waits for the one before, unlike Process. Where that does not hold it returns
  // false and leaves the followers as they were (the values written are then meaningless).
  bool FollowInstantly(const double* left, const double* right, __m128d gain, int32_t count, double* valuesLeft,
                       double* valuesRight) noexcept
  {
    const __m128d zero = _mm_setzero_pd();
    if (count <= 0 || _mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(mAttack, zero), _mm_cmpeq_pd(mRelease, zero))) != 3)
      return false;
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d snap = _mm_set1_pd(EnvelopeFollower::kSnapToZero);
    __m128d finite = _mm_cmple_pd(_mm_andnot_pd(signBit, mEnvelope), largest); // false for NaN
    __m128d previous = mEnvelope;
    __m128d rise = _mm_setzero_pd();
    __m128d rose = _mm_setzero_pd();
    for (int32_t j = 0; j < count; ++j)
    {
      const __m128d level = _mm_andnot_pd(signBit, _mm_mul_pd(_mm_setr_pd(left[j], right[j]), gain));
      finite = _mm_and_pd(finite, _mm_cmple_pd(level, largest));
      const __m128d next = _mm_andnot_pd(_mm_cmplt_pd(level, snap), level);
      rise = _mm_cmpgt_pd(level, previous);
      rose = _mm_or_pd(rose, rise);
      previous = next;
      valuesLeft[j] = Lane0(next);
      valuesRight[j] = Lane1(next);
    }
    if (_mm_movemask_pd(finite) != 3)
      return false;
    mEnvelope = previous;
    mLastRise = rise;
    mRose = _mm_or_pd(mRose, rose);
    return true;
  }

  // Writes envelope, coefficients and, after at least one step, state and hold counter back.
  void Unpack(EnvelopeFollower::Running& left, EnvelopeFollower::Running& right, bool stepped) const noexcept
  {
    SplitLanes(mEnvelope, left.envelope, right.envelope);
    SplitLanes(mAttack, left.attackCoefficient, right.attackCoefficient);
    SplitLanes(mRelease, left.releaseCoefficient, right.releaseCoefficient);
    if (!stepped)
      return;
    // A rise holds (for no samples); any other step of a follower at work releases.
    const int lastRise = _mm_movemask_pd(mLastRise);
    const int rose = _mm_movemask_pd(mRose);
    left.state = (lastRise & 1) ? EnvelopeFollower::kAttackHold : EnvelopeFollower::kReleasing;
    right.state = (lastRise & 2) ? EnvelopeFollower::kAttackHold : EnvelopeFollower::kReleasing;
    if (rose & 1)
      left.holdCounter = 0;
    if (rose & 2)
      right.holdCounter = 0;
  }

private:
  __m128d Move(__m128d level, __m128d coefficient, __m128d rise) noexcept
  {
    __m128d next = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(mEnvelope, level), coefficient), level);
    // Values under the snap are rare (a follower coming to rest): testing for them with a
    // branch keeps the comparison off the chain from one step to the next.
    const __m128d tiny = _mm_cmplt_pd(next, _mm_set1_pd(EnvelopeFollower::kSnapToZero));
    if (_mm_movemask_pd(tiny) != 0)
      next = _mm_andnot_pd(tiny, next);
    mEnvelope = next;
    // Kept as masks: one OR a step, where bits would take a mask move and an OR.
    mLastRise = rise;
    mRose = _mm_or_pd(mRose, rise);
    return next;
  }

  __m128d mEnvelope, mAttack, mRelease;
  __m128d mLastRise = _mm_setzero_pd(); // lanes whose last step rose
  __m128d mRose = _mm_setzero_pd();     // lanes that rose in any step
};

// Two peak-hold followers (instant attack) that stay in their hold for a whole block: the
// block is too short for the hold to run out, whatever the signal. Each step is then "take the
// level if it is higher, restart the hold on a rise, else count", the values and counts of
// EnvelopeFollower, with a far shorter chain from one step to the next.
class HoldingPeakPair
{
public:
  static bool Applies(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right,
                      int32_t steps) noexcept
  {
    auto holding = [steps](const EnvelopeFollower::Running& f) {
      return f.state == EnvelopeFollower::kAttackHold && f.attackCoefficient == 0.0 &&
             int64_t{f.holdCounter} + steps <= int64_t{f.holdLength};
    };
    return holding(left) && holding(right) && left.mode == right.mode;
  }

  HoldingPeakPair(const EnvelopeFollower::Running& left, const EnvelopeFollower::Running& right) noexcept
    : mEnvelope(_mm_setr_pd(left.envelope, right.envelope))
    , mHoldCounter(_mm_setr_pd(left.holdCounter, right.holdCounter))
  {
  }

  void Process(__m128d input) noexcept { Step(_mm_andnot_pd(_mm_set1_pd(-0.0), input)); }

  // For followers in the gain-reduction mode: the input is a gain.
  void ProcessGainReduction(__m128d gain) noexcept
  {
    const __m128d one = _mm_set1_pd(1.0);
    Step(_mm_sub_pd(one, _mm_min_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), gain), one)));
  }

  void Unpack(EnvelopeFollower::Running& left, EnvelopeFollower::Running& right) const noexcept
  {
    SplitLanes(mEnvelope, left.envelope, right.envelope);
    SplitLanes(mHoldCounter, left.holdCounter, right.holdCounter);
  }

private:
  void Step(__m128d level) noexcept
  {
    const __m128d rise = _mm_cmpgt_pd(level, mEnvelope);
    // A rise moves by (envelope - level) x 0 + level, which is the level itself unless the
    // level is infinite (then it is NaN); both cases are rare enough for a branch.
    __m128d next = _mm_max_pd(level, mEnvelope);
    const __m128d unusual = _mm_or_pd(_mm_cmpeq_pd(level, _mm_set1_pd(HUGE_VAL)),
                                      _mm_cmplt_pd(next, _mm_set1_pd(EnvelopeFollower::kSnapToZero)));
    if (_mm_movemask_pd(_mm_and_pd(rise, unusual)) != 0)
    {
      const __m128d moved = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(mEnvelope, level), _mm_setzero_pd()), level);
      next = SelectLanes(rise, moved, mEnvelope);
      next = _mm_andnot_pd(_mm_cmplt_pd(next, _mm_set1_pd(EnvelopeFollower::kSnapToZero)), next);
    }
    mEnvelope = next;
    mHoldCounter = _mm_andnot_pd(rise, _mm_add_pd(mHoldCounter, _mm_set1_pd(1.0)));
  }

  __m128d mEnvelope, mHoldCounter;
};

} // namespace velquin
