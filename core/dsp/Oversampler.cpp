#include "core/dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace velquin {

namespace {

// Blocks beyond this are refused: the buffers grow with 16 x the block size per channel.
constexpr int32_t kLargestBlockSize = 1 << 16;
// The delay measurement stops here even if a resampler never answered.
constexpr int64_t kDelayMeasurementCalls = int64_t{1} << 26;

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

int32_t Oversampler::MeasureDelay(SoxrResampler& down, int32_t factor)
{
  // Single silent samples into the down-resampler: the calls that bring nothing are its fill
  // at the oversampled rate. Dividing by the factor gives host samples, and doubling stands
  // for the up-resampler, whose fill the build sets to match (see Build).
  double silence = 0.0;
  double* output = nullptr;
  int64_t emptyCalls = 0;
  while (emptyCalls < kDelayMeasurementCalls && down.Process(&silence, 1, &output) == 0)
    ++emptyCalls;
  down.Clear();
  return DelayFromEmptyCalls(emptyCalls, factor);
}

int32_t Oversampler::DelayFromEmptyCalls(int64_t emptyCalls, int32_t factor) noexcept
{
  const int64_t delay = factor <= 2 ? emptyCalls : emptyCalls / (factor / 2);
  return static_cast<int32_t>(std::min<int64_t>(delay, INT32_MAX));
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
  const int32_t downInputLength = kDownInputBlocks * blockSize;
  const int32_t maximum = std::clamp<int32_t>(maximumFactor, 1, kLargestFactor);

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

  for (int32_t index = 0; index < kFactorCount; ++index)
  {
    const int32_t f = 1 << index;
    const double oversampledRate = f * sampleRate;
    // libsoxr hands out its output in bursts; the adapters withhold enough to even them out.
    // The up-resampler withholds one host sample more than the down-resampler, so that the
    // single-sample measurement below, which sees only the down side and doubles it, yields
    // the true round trip: (downFill + 1) + downFill host samples.
    int64_t downFill = 0;
    int64_t upFill = 0;
    if (f > 1)
    {
      const int64_t upLag = SoxrResampler::MeasureLibraryLag(sampleRate, oversampledRate, transitionBand);
      const int64_t downLag = SoxrResampler::MeasureLibraryLag(oversampledRate, sampleRate, transitionBand);
      downFill = std::max<int64_t>(downLag, (upLag + f - 1) / f - 1);
      upFill = f * (downFill + 1);
    }
    // The road's buffers hold 16 x block size oversampled samples, so factors above 16 can
    // never take a whole block; their up-resamplers are sized for what fits. Factors above
    // the maximum can never be selected, so their converters are spared the memory that
    // keeps processing free of allocation (tens of megabytes at the highest factors).
    const int32_t upInputLength = std::min<int32_t>(blockSize, downInputLength / f);
    const bool selectable = f <= maximum;
    for (int32_t channel = 0; channel < kChannels; ++channel)
    {
      upSets[index][channel] =
        std::make_unique<SoxrResampler>(sampleRate, oversampledRate, upInputLength, transitionBand, upFill, selectable);
      downSets[index][channel] =
        std::make_unique<SoxrResampler>(oversampledRate, sampleRate, downInputLength, transitionBand, downFill, selectable);
    }
    delays[index] = f > 1 ? MeasureDelay(*downSets[index][0], f) : 0;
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
  mDelays.fill(0);
}

} // namespace velquin
