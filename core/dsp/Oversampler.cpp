#include "core/dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/dsp/SoxrTables.h"

namespace velquin {

namespace {

// Blocks beyond this are refused: the buffers grow with the maximum factor times the block size
// per channel.
constexpr int32_t kLargestBlockSize = 1 << 16;

} // namespace

void Oversampler::AlignedBuffer::Allocate(int64_t length)
{
  constexpr size_t kAlignmentDoubles = 64 / sizeof(double);
  storage = std::make_unique<double[]>(static_cast<size_t>(length) + kAlignmentDoubles);
  const auto address = reinterpret_cast<std::uintptr_t>(storage.get());
  const std::uintptr_t aligned = (address + 63) & ~std::uintptr_t{63};
  data = storage.get() + (aligned - address) / sizeof(double);
}

int32_t Oversampler::SetIndexOf(int32_t factor) noexcept
{
  for (int32_t index = 0; index < kFactorCount; ++index)
    if (factor == (1 << index))
      return index;
  return -1;
}

int32_t Oversampler::Delay(int32_t factor) const noexcept
{
  const int32_t index = SetIndexOf(factor);
  return index < 0 ? 0 : mDelays[index];
}

bool Oversampler::Build(int32_t factor, int32_t maximumFactor, double sampleRate, int32_t blockSize)
{
  if (!std::isfinite(sampleRate) || !(sampleRate >= 1.0) || sampleRate > 1e7 || blockSize < 1 ||
      blockSize > kLargestBlockSize)
    return false;

  if (IsBuiltFor(sampleRate, blockSize))
  {
    SetFactor(factor);
    return true;
  }

  const double transitionBand = TransitionBandPercentFor(sampleRate);
  const int32_t maximum = std::clamp<int32_t>(maximumFactor, 1, kLargestFactor);
  const int32_t downInputLength = maximum * blockSize;

  // Everything is built aside first, so a failure leaves the old build in place.
  std::array<ResamplerSet, kFactorCount> upSets;
  std::array<ResamplerSet, kFactorCount> downSets;
  std::array<AlignedBuffer, kChannels> inputCopies;
  std::array<AlignedBuffer, kChannels> outputBuffers;
  std::array<int32_t, kFactorCount> delays{};
  for (int32_t channel = 0; channel < kChannels; ++channel)
  {
    inputCopies[channel].Allocate(blockSize);
    outputBuffers[channel].Allocate(downInputLength);
  }
  // libsoxr's filter tables of every factor, held through the build so that each is made once
  // (the resamplers below and the lag measurements share them). The resamplers run one after
  // another, so they all do libsoxr's transforms in one work area.
  std::vector<std::shared_ptr<const SoxrTables>> tables;
  size_t workAreaBytes = 0;
  for (int32_t f = 2; f <= kLargestFactor; f *= 2)
    for (const auto& [up, down] : {std::pair{f, 1}, std::pair{1, f}})
    {
      tables.push_back(SoxrTables::For(up, down, transitionBand));
      workAreaBytes = std::max(workAreaBytes, tables.back()->WorkAreaBytes());
    }
  AlignedBuffer workArea;
  workArea.Allocate(static_cast<int64_t>((workAreaBytes + sizeof(double) - 1) / sizeof(double)));

  for (int32_t index = 0; index < kFactorCount; ++index)
  {
    const int32_t f = 1 << index;
    const double oversampledRate = f * sampleRate;
    // A factor above the maximum can never be selected: its resamplers take no input, so they
    // need neither buffers nor a fill.
    const bool selectable = f <= maximum;
    // Each side delays its stream by at least what libsoxr may hold back of its bursts, the up
    // side by one host sample more than the down side: the round trip is (downFill + 1) +
    // downFill host samples, odd, and the down side's fill covers the up side's lag too. That
    // round trip is the factor's delay, exactly (no sample-by-sample measurement needed).
    int64_t downFill = 0;
    int64_t upFill = 0;
    if (f > 1 && selectable)
    {
      const int64_t upLag = SoxrResampler::LibraryLag(sampleRate, oversampledRate, transitionBand);
      const int64_t downLag = SoxrResampler::LibraryLag(oversampledRate, sampleRate, transitionBand);
      downFill = std::max<int64_t>(downLag, (upLag + f - 1) / f - 1);
      upFill = f * (downFill + 1);
      delays[index] = static_cast<int32_t>(std::min<int64_t>(upFill / f + downFill, INT32_MAX));
    }
    // Each down-resampler takes what its own factor makes of a block.
    const int32_t upInputLength = selectable ? blockSize : 0;
    const int32_t downInput = selectable ? f * blockSize : 0;
    for (int32_t channel = 0; channel < kChannels; ++channel)
    {
      upSets[index][channel] = std::make_unique<SoxrResampler>(sampleRate, oversampledRate, upInputLength,
                                                               transitionBand, upFill, workArea.data);
      downSets[index][channel] = std::make_unique<SoxrResampler>(oversampledRate, sampleRate, downInput,
                                                                 transitionBand, downFill, workArea.data);
    }
  }

  Release();
  mMaximumFactor = maximum;
  mSampleRate = sampleRate;
  mBlockSize = blockSize;
  mInputChannels = kChannels;
  mOutputChannels = kChannels;
  mUpInputLength = blockSize;
  mDownInputLength = downInputLength;
  mTransitionBandPercent = transitionBand;
  mWorkArea = std::move(workArea);
  mInputCopies = std::move(inputCopies);
  mOutputBuffers = std::move(outputBuffers);
  for (int32_t channel = 0; channel < kChannels; ++channel)
  {
    mOutputPointers[channel] = mOutputBuffers[channel].data;
    mUpOutputs[channel] = nullptr;
    mDownOutputs[channel] = nullptr;
  }
  mUpSets = std::move(upSets);
  mDownSets = std::move(downSets);
  mDelays = delays;
  for (int32_t channel = 0; channel < kChannels; ++channel)
  {
    mCurrentUp[channel] = mUpSets[0][channel].get();
    mCurrentDown[channel] = mDownSets[0][channel].get();
  }
  mFactor = -1; // so that the next step always selects
  SetFactor(factor);
  return true;
}

void Oversampler::SetFactor(int32_t factor) noexcept
{
  if (factor == mFactor || factor > mMaximumFactor)
    return;
  mFactor = factor;
  if (!IsBuilt())
    return;
  const int32_t index = std::max<int32_t>(SetIndexOf(factor), 0);
  for (int32_t channel = 0; channel < kChannels; ++channel)
  {
    mCurrentUp[channel] = mUpSets[index][channel].get();
    mCurrentDown[channel] = mDownSets[index][channel].get();
  }
  for (int32_t set = 0; set < kFactorCount; ++set)
    for (int32_t channel = 0; channel < kChannels; ++channel)
    {
      mUpSets[set][channel]->Clear();
      mDownSets[set][channel]->Clear();
    }
}

void Oversampler::Release() noexcept
{
  for (int32_t channel = 0; channel < kChannels; ++channel)
  {
    mInputCopies[channel].Free();
    mOutputBuffers[channel].Free();
    mOutputPointers[channel] = nullptr;
    mUpOutputs[channel] = nullptr;
    mDownOutputs[channel] = nullptr;
    mCurrentUp[channel] = nullptr;
    mCurrentDown[channel] = nullptr;
  }
  for (int32_t set = 0; set < kFactorCount; ++set)
    for (int32_t channel = 0; channel < kChannels; ++channel)
    {
      mUpSets[set][channel].reset();
      mDownSets[set][channel].reset();
    }
  mWorkArea.Free(); // after the resamplers that work in it
  mDelays.fill(0);
}

} // namespace velquin
