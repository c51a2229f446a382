#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "core/dsp/SoxrResampler.h"

namespace velquin {

// Lets the limiter chain run at 2 to 16 times the host rate. For every power-of-two factor
// from 1 to 256 it builds, in advance, an up-resampler per input channel and a
// down-resampler per output channel, so a change of factor only switches sets. It also owns
// the work buffers of the oversampled road and the round-trip delay of each factor.
//
// Threads: Build, SetFactor and Release replace or clear what the block code uses: call them
// under the DSP lock or before the first block, or on an object of its own that is then
// swapped in (moving one keeps every buffer where it is). Only Build allocates. Process, the
// accessors and the resamplers' Process run on the audio thread.
class Oversampler
{
public:
  static constexpr int32_t kChannels = 2;
  static constexpr int32_t kFactorCount = 9;      // 1, 2, 4, ..., 256
  static constexpr int32_t kLargestFactor = 256;

  // Transition band in percent of the band: 8 above 44 100 Hz, 3 at and below.
  static double TransitionBandPercentFor(double sampleRate) noexcept { return sampleRate > 44100.0 ? 8.0 : 3.0; }

  Oversampler() = default;
  ~Oversampler() { Release(); }
  Oversampler(const Oversampler&) = delete;
  Oversampler& operator=(const Oversampler&) = delete;
  Oversampler(Oversampler&&) noexcept = default;
  Oversampler& operator=(Oversampler&&) noexcept = default;

  // Builds the resamplers for `sampleRate` and blocks of up to `blockSize` frames (unless
  // the same whole-number rate and the same block size are already built), then selects
  // `factor`. Factors above `maximumFactor` can never be selected: their resamplers take no
  // input and hold no buffers. Returns false, leaving everything as it was, for a rate or
  // block size that cannot be built (not positive, not finite, too large). Allocation failures
  // propagate. Allocates.
  bool Build(int32_t factor, int32_t maximumFactor, double sampleRate, int32_t blockSize);
  // Selects the sets of `factor` and clears every resampler; nothing happens when `factor`
  // is the current one or above the maximum. A factor that is not a power of two up to 256
  // selects the pass-through sets of factor 1.
  void SetFactor(int32_t factor) noexcept;
  // Frees every buffer and resampler. The stored rate and block size stay.
  void Release() noexcept;

  // Runs one host block of `frames` through the current factor's road: each of the `nIn`
  // input channels copied and up-sampled, `chain(inputs, outputs, count)` run on the
  // oversampled samples in one or more runs, in order (it reads the up-sampled channels and
  // writes the outputs it is given: the road's output buffers or libsoxr's), and each of the
  // `nOut` output channels down-sampled into `outputs`. From the
  // first block after a build or a factor change, the road's output is the chain's result
  // delayed by exactly Delay(Factor()) host samples. A block the road was not built for
  // (longer than the block size, or before any build) comes out as silence.
  template <typename Chain>
  void Process(double* const* inputs, double* const* outputs, int32_t frames, int32_t nIn, int32_t nOut,
               Chain&& chain) noexcept;

  int32_t Factor() const noexcept { return mFactor; }
  int32_t MaximumFactor() const noexcept { return mMaximumFactor; }
  double SampleRate() const noexcept { return mSampleRate; }
  int32_t BlockSize() const noexcept { return mBlockSize; }
  int32_t InputChannels() const noexcept { return mInputChannels; }
  int32_t OutputChannels() const noexcept { return mOutputChannels; }
  // The longest host block the up-resamplers take, and the most oversampled samples a block
  // brings (the maximum factor times that): the road's output buffers hold as many.
  int32_t UpInputLength() const noexcept { return mUpInputLength; }
  int32_t DownInputLength() const noexcept { return mDownInputLength; }
  double TransitionBandPercent() const noexcept { return mTransitionBandPercent; }
  bool IsBuilt() const noexcept { return mUpSets[0][0] != nullptr; }
  // Whether the resamplers are built for this rate and block size: Build would keep them. They
  // depend on the whole-number rate only.
  bool IsBuiltFor(double sampleRate, int32_t blockSize) const noexcept
  {
    return IsBuilt() && blockSize == mBlockSize && static_cast<int64_t>(sampleRate) == static_cast<int64_t>(mSampleRate);
  }

  // Round-trip delay of the up- and down-sampling of `factor`, in host samples: what the
  // resamplers are built to delay by (an impulse comes out exactly this much later). 0 for
  // factor 1 and for anything that is not a selectable factor.
  int32_t Delay(int32_t factor) const noexcept;

  // The current factor's resamplers.
  SoxrResampler& CurrentUp(int32_t channel) noexcept { return *mCurrentUp[channel]; }
  SoxrResampler& CurrentDown(int32_t channel) noexcept { return *mCurrentDown[channel]; }
  // Where the road copies host input channel c before up-sampling (UpInputLength()), and
  // where the chain writes its oversampled result (DownInputLength() samples per channel).
  double* InputCopy(int32_t channel) noexcept { return mInputCopies[channel].data; }
  double* OutputBuffer(int32_t channel) noexcept { return mOutputBuffers[channel].data; }

private:
  // An owned allocation of `length` doubles whose data pointer sits on a 64-byte boundary.
  struct AlignedBuffer
  {
    std::unique_ptr<double[]> storage;
    double* data = nullptr;
    void Allocate(int64_t length);
    void Free() noexcept
    {
      storage.reset();
      data = nullptr;
    }
  };
  using ResamplerSet = std::array<std::unique_ptr<SoxrResampler>, kChannels>;

  static int32_t SetIndexOf(int32_t factor) noexcept;

  int32_t mFactor = -1;
  int32_t mMaximumFactor = -1;
  double mSampleRate = -1.0;
  int32_t mBlockSize = -1;
  int32_t mInputChannels = kChannels;
  int32_t mOutputChannels = kChannels;
  int32_t mUpInputLength = 0;
  int32_t mDownInputLength = 0;
  double mTransitionBandPercent = 0.0;
  AlignedBuffer mWorkArea; // libsoxr's transforms, for every resampler (declared before them)
  std::array<double*, kChannels> mUpOutputs{};
  std::array<double*, kChannels> mDownOutputs{};
  std::array<AlignedBuffer, kChannels> mInputCopies;
  std::array<AlignedBuffer, kChannels> mOutputBuffers;
  std::array<double*, kChannels> mOutputPointers{};
  std::array<SoxrResampler*, kChannels> mCurrentUp{};
  std::array<SoxrResampler*, kChannels> mCurrentDown{};
  std::array<ResamplerSet, kFactorCount> mUpSets;
  std::array<ResamplerSet, kFactorCount> mDownSets;
  std::array<int32_t, kFactorCount> mDelays{};
};

template <typename Chain>
void Oversampler::Process(double* const* inputs, double* const* outputs, int32_t frames, int32_t nIn, int32_t nOut,
                          Chain&& chain) noexcept
{
  if (!IsBuilt() || frames > mUpInputLength)
  {
    // A rate the resamplers could not be built for left the previous build in place, whose
    // buffers may be shorter than this block: silence instead of writing past them.
    for (int32_t c = 0; c < kChannels; ++c)
      std::fill_n(outputs[c], std::max(frames, 0), 0.0);
    return;
  }
  // The host's buffers are only read: up-sampling works on the oversampler's own copies.
  int32_t oversampled = 0;
  for (int32_t c = 0; c < nIn; ++c)
  {
    std::copy_n(inputs[c], frames, mInputCopies[c].data);
    oversampled = mCurrentUp[c]->Process(mInputCopies[c].data, frames, &mUpOutputs[c]);
  }
  oversampled = std::min(oversampled, mDownInputLength);
  int32_t count = 0;
  if (mCurrentDown[0]->PassesThrough())
  {
    chain(mUpOutputs.data(), mOutputPointers.data(), oversampled);
    for (int32_t c = 0; c < nOut; ++c)
      count = mCurrentDown[c]->Process(mOutputBuffers[c].data, oversampled, &mDownOutputs[c]);
  }
  else
  {
    // The chain runs a down-sampler's input chunk at a time and writes straight into libsoxr's
    // first stage where it can, which saves copying every oversampled sample there. Only where
    // each input channel has its output: a chain that writes fewer outputs than it is given
    // leaves the road's own buffers as they were, never libsoxr's unwritten room.
    const bool writeInPlace = nIn == nOut;
    const int32_t run = mCurrentDown[0]->InputChunk();
    for (int32_t start = 0; start < oversampled; start += run)
    {
      const int32_t n = std::min(run, oversampled - start);
      std::array<double*, kChannels> ins{};
      std::array<double*, kChannels> outs{};
      std::array<double*, kChannels> areas{};
      for (int32_t c = 0; c < kChannels; ++c)
      {
        ins[c] = mUpOutputs[c] == nullptr ? nullptr : mUpOutputs[c] + start;
        areas[c] = writeInPlace && c < nOut ? mCurrentDown[c]->InputArea(n) : nullptr;
        outs[c] = areas[c] != nullptr ? areas[c] : mOutputBuffers[c].data + start;
      }
      chain(ins.data(), outs.data(), n);
      for (int32_t c = 0; c < nOut; ++c)
      {
        if (areas[c] != nullptr)
          mCurrentDown[c]->TakeWritten(n);
        else
          mCurrentDown[c]->Take(outs[c], n);
      }
    }
    for (int32_t c = 0; c < nOut; ++c)
      count = mCurrentDown[c]->Release(&mDownOutputs[c]);
  }
  // The resamplers return whole blocks; were one ever short, what it returned still ends
  // the block, so that nothing moves in time.
  count = std::clamp(count, 0, frames);
  for (int32_t c = 0; c < nOut; ++c)
  {
    std::fill_n(outputs[c], frames - count, 0.0);
    std::copy_n(mDownOutputs[c], count, outputs[c] + (frames - count));
  }
}

} // namespace velquin
