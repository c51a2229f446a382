#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/dsp/SoxrResampler.h"

namespace velquin {

// Lets the limiter chain run at 2 to 16 times the host rate. For every power-of-two factor
// from 1 to 256 it builds, in advance, an up-resampler per input channel and a
// down-resampler per output channel, so a change of factor only switches sets. It also owns
// the work buffers of the oversampled road and the measured round-trip delay of each factor.
//
// Threads: Build, SetFactor and Release replace or clear what the block code uses: call them
// under the DSP lock or before the first block. Only Build allocates. The accessors and the
// resamplers' Process run on the audio thread.
class Oversampler
{
public:
  static constexpr int32_t kChannels = 2;
  static constexpr int32_t kFactorCount = 9;      // 1, 2, 4, ..., 256
  static constexpr int32_t kLargestFactor = 256;
  static constexpr int32_t kDownInputBlocks = 16; // down input length = 16 x block size

  // Transition band in percent of the band: 8 above 44 100 Hz, 3 at and below.
  static double TransitionBandPercentFor(double sampleRate) noexcept { return sampleRate > 44100.0 ? 8.0 : 3.0; }

  Oversampler() = default;
  ~Oversampler() { Release(); }
  Oversampler(const Oversampler&) = delete;
  Oversampler& operator=(const Oversampler&) = delete;

  // Builds the resamplers for `sampleRate` and blocks of up to `blockSize` frames (unless
  // the same whole-number rate and the same block size are already built), measures each
  // factor's delay, then selects `factor`. Returns false, leaving everything as it was, for a
  // rate or block size that cannot be built (not positive, not finite, too large).
  // Allocation failures propagate. Allocates.
  bool Build(int32_t factor, int32_t maximumFactor, double sampleRate, int32_t blockSize);
  // Selects the sets of `factor` and clears every resampler; nothing happens when `factor`
  // is the current one or above the maximum. A factor that is not a power of two up to 256
  // selects the pass-through sets of factor 1.
  void SetFactor(int32_t factor) noexcept;
  // Frees every buffer and resampler. The stored rate and block size stay.
  void Release() noexcept;

  int32_t Factor() const noexcept { return mFactor; }
  int32_t MaximumFactor() const noexcept { return mMaximumFactor; }
  double SampleRate() const noexcept { return mSampleRate; }
  int32_t BlockSize() const noexcept { return mBlockSize; }
  int32_t InputChannels() const noexcept { return mInputChannels; }
  int32_t OutputChannels() const noexcept { return mOutputChannels; }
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

  // The delay that a down-resampler's fill of `emptyCalls` single-sample calls stands for at
  // `factor`: the count divided by factor / 2 (the count itself at factor 2), truncated.
  static int32_t DelayFromEmptyCalls(int64_t emptyCalls, int32_t factor) noexcept;

  // Measured delay of the up- and down-sampling round trip of `factor`, in host samples;
  // 0 for factor 1 and for anything that is not a built factor.
  int32_t Delay(int32_t factor) const noexcept;

  // Where the block code copies host input channel c before up-sampling (UpInputLength()).
  double* InputCopy(int32_t channel) noexcept { return mInputCopies[channel].data; }
  // The current factor's resamplers.
  SoxrResampler& CurrentUp(int32_t channel) noexcept { return *mCurrentUp[channel]; }
  SoxrResampler& CurrentDown(int32_t channel) noexcept { return *mCurrentDown[channel]; }
  // Where each up- and down-resampler put its output in its last call through
  // UpSample / DownSample; UpOutputs() serves as the chain's input array.
  double** UpOutputs() noexcept { return mUpOutputs.data(); }
  double** DownOutputs() noexcept { return mDownOutputs.data(); }
  // The oversampled chain writes here (DownInputLength() samples per channel);
  // OutputPointers() serves as the chain's output array.
  double* OutputBuffer(int32_t channel) noexcept { return mOutputBuffers[channel].data; }
  double** OutputPointers() noexcept { return mOutputPointers.data(); }

  // Runs the current up-resampler of `channel` over `count` samples of its input copy and
  // records its output pointer; returns the output count.
  int32_t UpSample(int32_t channel, int32_t count) noexcept
  {
    return mCurrentUp[channel]->Process(mInputCopies[channel].data, count, &mUpOutputs[channel]);
  }
  // Runs the current down-resampler of `channel` over `count` samples of its output buffer
  // and records its output pointer; returns the output count.
  int32_t DownSample(int32_t channel, int32_t count) noexcept
  {
    return mCurrentDown[channel]->Process(mOutputBuffers[channel].data, count, &mDownOutputs[channel]);
  }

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
  int32_t MeasureDelay(SoxrResampler& down, int32_t factor);

  int32_t mFactor = -1;
  int32_t mMaximumFactor = -1;
  double mSampleRate = -1.0;
  int32_t mBlockSize = -1;
  int32_t mInputChannels = kChannels;
  int32_t mOutputChannels = kChannels;
  int32_t mUpInputLength = 0;
  int32_t mDownInputLength = 0;
  double mTransitionBandPercent = 0.0;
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

} // namespace velquin
