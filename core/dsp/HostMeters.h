#pragma once

#include <cstdint>

#include "core/dsp/EnvelopeFollower.h"

namespace velquin {

// The followers of the host-rate meters, in the lane order of block::HostMeterRun: input left,
// input right, output left, output right.
struct HostMeterFollowers
{
  EnvelopeFollower* levels[4];
  EnvelopeFollower* peaks[4];
};

// Gain-reduction meters (left, right) that run at the host rate, with the block's gains, to be
// stepped in the same pass.
struct GainReductionMeterBlock
{
  EnvelopeFollower* levels[2];
  EnvelopeFollower* peaks[2];
  const double* gainsLeft;
  const double* gainsRight;
};

// The final clamp and a whole block of input and output metering in one pass
// (block::ClampAndMeterFrames), for a block not processed in place whose needles are all at
// work. Peak holds whose hold outlasts the block, and gain-reduction peak holds that release,
// step in the pass; any other peak hold (one whose hold runs out or that rises from its release
// within the block) takes its own steps over the block afterwards. Every meter value is what the
// followers' own Process would give.
//
// With `reductions`, its meters are stepped as well, its needles at work too.
//
// Returns whether it metered the block. When it did not, the meters are as they were and
// `clamped` says whether the outputs were clamped all the same (a clamped sample clamps to
// itself); the caller then meters frame by frame. Audio thread; no allocation.
bool ClampAndMeterHostBlock(const HostMeterFollowers& followers, const double* inLeft, const double* inRight,
                            double inputGain, double* outLeft, double* outRight, const double lower[2],
                            const double upper[2], int32_t count, bool& clamped,
                            const GainReductionMeterBlock* reductions = nullptr) noexcept;

// Whether ClampAndMeterHostBlock can step meters with these needles over `count` frames: needles
// at work in their own mode.
bool CanMeterInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight, int32_t mode,
                       int32_t count) noexcept;

} // namespace velquin
