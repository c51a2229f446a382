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
// (block::ClampAndMeterFrames), for a block not processed in place whose meters are all in
// their common state: needles at work, peak holds whose hold outlasts the block. Every meter
// value is what the followers' own Process would give.
//
// With `reductions`, its meters are stepped as well: needles at work, and peak holds that
// outlast the block or release (a releasing hold that rises again leaves the block to the
// caller).
//
// Returns whether it metered the block. When it did not, the meters are as they were and
// `clamped` says whether the outputs were clamped all the same (a clamped sample clamps to
// itself); the caller then meters frame by frame. Audio thread; no allocation.
bool ClampAndMeterHostBlock(const HostMeterFollowers& followers, const double* inLeft, const double* inRight,
                            double inputGain, double* outLeft, double* outRight, const double lower[2],
                            const double upper[2], int32_t count, bool& clamped,
                            const GainReductionMeterBlock* reductions = nullptr) noexcept;

// Whether ClampAndMeterHostBlock can step these meters over `count` frames in one pass: needles
// at work and peak holds whose hold outlasts the block, in their own mode.
bool CanMeterInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight,
                       const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight, int32_t mode,
                       int32_t count) noexcept;

// As CanMeterInOnePass for the gain-reduction meters, whose peak holds may also be releasing.
bool CanMeterReductionsInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight,
                                 const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight,
                                 int32_t count) noexcept;

} // namespace velquin
