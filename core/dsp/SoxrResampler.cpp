#include "core/dsp/SoxrResampler.h"

#include "core/dsp/SoxrSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velquin {

namespace {

// Inputs per library call on the larger-rate side. libsoxr grows its internal buffers to
// the largest call it sees; feeding it in pieces keeps them small whatever the block size.
constexpr int64_t kLibraryCallSamples = 2048;

// Lag measurement: at least this many steps, and at least this many times the steps it
// takes to the first output. libsoxr's bursts come from its block convolution, whose phases
// repeat; the largest lag shows up within a few times the first fill (seen with the smallest
// transforms: under 6 times, at every factor to 256 with either transition band, and no larger
// lag over 20 million steps after).
constexpr int64_t kLagMinimumSteps = 4096;
constexpr int64_t kLagFirstOutputMultiple = 16;
constexpr int64_t kLagMaximumSteps = int64_t{1} << 22;

struct Ratio
{
  int32_t up = 1;
  int32_t down = 1;
};

Ratio RatioOf(double sourceRate, double destinationRate)
{
  if (!(sourceRate > 0.0) || !(destinationRate > 0.0) || !std::isfinite(sourceRate) || !std::isfinite(destinationRate))
    throw std::invalid_argument("sample rates must be positive");
  const bool up = destinationRate >= sourceRate;
  const double quotient = up ? destinationRate / sourceRate : sourceRate / destinationRate;
  const double whole = std::round(quotient);
  if (whole > 65536.0 || std::fabs(quotient - whole) > 1e-9 * whole)
    throw std::invalid_argument("sample rates must be whole multiples of each other");
  Ratio ratio;
  (up ? ratio.up : ratio.down) = static_cast<int32_t>(whole);
  return ratio;
}

soxr* CreateConverter(double sourceRate, double destinationRate, double transitionBandPercent)
{
  const SoxrSettings settings = EngineSoxrSettings(transitionBandPercent);
  soxr_error_t error = nullptr;
  soxr* converter =
    soxr_create(sourceRate, destinationRate, 1, &error, &settings.io, &settings.quality, &settings.runtime);
  if (error != nullptr || converter == nullptr)
  {
    soxr_delete(converter);
    throw std::runtime_error(std::string("libsoxr: ") + (error != nullptr ? error : "no converter"));
  }
  return converter;
}

struct ConverterDeleter
{
  void operator()(soxr* converter) const noexcept { soxr_delete(converter); }
};

} // namespace

SoxrResampler::SoxrResampler(double sourceRate, double destinationRate, int32_t maxInputLength,
                             double transitionBandPercent, int64_t fillLengthOutputs, bool growLibraryBuffers)
{
  const Ratio ratio = RatioOf(sourceRate, destinationRate);
  mUpFactor = ratio.up;
  mDownFactor = ratio.down;
  mMaxInputLength = std::max<int32_t>(maxInputLength, 0);
  if (mUpFactor == 1 && mDownFactor == 1)
    return; // equal rates: pass-through, nothing to build

  std::unique_ptr<soxr, ConverterDeleter> converter(CreateConverter(sourceRate, destinationRate, transitionBandPercent));
  mFillLength = std::max<int64_t>(fillLengthOutputs, 0);
  mFeedChunk = std::max<int64_t>(1, std::min<int64_t>(mMaxInputLength, kLibraryCallSamples / mUpFactor));
  // Room for one full call plus what is withheld; see Feed for the bound.
  mCapacity = int64_t{mMaxInputLength} * mUpFactor / mDownFactor + mFillLength + 64;
  mBuffer = std::make_unique<double[]>(static_cast<size_t>(mCapacity));
  mSilence = std::make_unique<double[]>(static_cast<size_t>(mFeedChunk));
  mConverter = converter.get();

  if (growLibraryBuffers)
    GrowLibraryBuffers();
  // libsoxr sets itself up on its first calls: have that happen here, then start clean.
  // Nothing is released meanwhile, so the FIFO may fill before all of this silence is in;
  // Feed then stops early. How much silence libsoxr took decides how its blocks line up with
  // every later stream, and so the last bits of every result: keep it as it is.
  for (int i = 0; i < 4; ++i)
    Feed(mSilence.get(), mFeedChunk);
  mSeenInput = true;
  Flush();
  converter.release(); // owned by this object from here on
}

void SoxrResampler::GrowLibraryBuffers()
{
  // libsoxr's FIFOs grow on demand and compact only once 16 KB have been consumed from their
  // front, so a FIFO may need 2048 samples plus its largest content and write before it stops
  // growing; how soon it gets there depends on the rhythm of the calls. One large call of
  // silence grows every FIFO along the chain past that at once (FIFOs never shrink): the
  // host-rate end needs about 4096 samples, plus twice what one of our calls brings.
  constexpr int64_t kHostRateSamples = 4096;
  const int64_t chunkAtHostRate = (mFeedChunk + mDownFactor - 1) / mDownFactor;
  const int64_t inputs = (kHostRateSamples + 2 * chunkAtHostRate) * mDownFactor;
  const std::vector<double> silence(static_cast<size_t>(inputs), 0.0);
  std::vector<double> output(static_cast<size_t>(inputs * mUpFactor / mDownFactor + 4096));
  size_t used = 0;
  size_t made = 0;
  soxr_process(mConverter, silence.data(), silence.size(), &used, output.data(), output.size(), &made);
  mLibraryInput += static_cast<int64_t>(used);
  mLibraryOutput += static_cast<int64_t>(made);
  while (made == output.size())
  {
    soxr_process(mConverter, silence.data(), 0, &used, output.data(), output.size(), &made);
    mLibraryOutput += static_cast<int64_t>(made);
  }
}

SoxrResampler::~SoxrResampler()
{
  soxr_delete(mConverter);
}

int64_t SoxrResampler::MeasureLibraryLag(double sourceRate, double destinationRate, double transitionBandPercent)
{
  const Ratio ratio = RatioOf(sourceRate, destinationRate);
  if (ratio.up == 1 && ratio.down == 1)
    return 0;
  std::unique_ptr<soxr, ConverterDeleter> converter(CreateConverter(sourceRate, destinationRate, transitionBandPercent));

  // One output sample's worth of input per step (one input when up-sampling).
  const std::vector<double> silence(static_cast<size_t>(ratio.down), 0.0);
  std::vector<double> output(size_t{1} << 16);
  int64_t produced = 0;
  int64_t largestLag = 0;
  int64_t firstOutputStep = -1;
  for (int64_t step = 0; step < kLagMaximumSteps; ++step)
  {
    size_t used = 0;
    size_t made = 0;
    soxr_process(converter.get(), silence.data(), silence.size(), &used, output.data(), output.size(), &made);
    produced += static_cast<int64_t>(made);
    while (made == output.size()) // drain a burst larger than the scratch
    {
      soxr_process(converter.get(), silence.data(), 0, &used, output.data(), output.size(), &made);
      produced += static_cast<int64_t>(made);
    }
    const int64_t owed = (step + 1) * ratio.up;
    largestLag = std::max(largestLag, owed - produced);
    if (produced > 0 && firstOutputStep < 0)
      firstOutputStep = step;
    if (firstOutputStep >= 0 && step + 1 >= std::max(kLagMinimumSteps, kLagFirstOutputMultiple * (firstOutputStep + 1)))
      break;
  }
  return largestLag;
}

void SoxrResampler::Compact() noexcept
{
  if (mRead == 0)
    return;
  const int64_t kept = mWrite - mRead;
  if (kept > 0)
    std::memmove(mBuffer.get(), mBuffer.get() + mRead, static_cast<size_t>(kept) * sizeof(double));
  mRead = 0;
  mWrite = kept;
}

void SoxrResampler::Accept(int64_t produced) noexcept
{
  mLibraryOutput += produced;
  const int64_t dropped = std::min(mDiscard, produced);
  if (dropped > 0)
  {
    double* fresh = mBuffer.get() + mWrite;
    std::memmove(fresh, fresh + dropped, static_cast<size_t>(produced - dropped) * sizeof(double));
    mDiscard -= dropped;
  }
  mWrite += produced - dropped;
}

void SoxrResampler::Feed(const double* input, int64_t count) noexcept
{
  while (count > 0)
  {
    const int64_t chunk = std::min(count, mFeedChunk);
    // libsoxr never returns more than it owes for the inputs so far; make room for all of
    // it so nothing stays (and grows) inside the library. With the FIFO emptied to what is
    // withheld, the room needed is at most one call's outputs plus the fill length.
    const int64_t owed = (mLibraryInput + chunk) * mUpFactor / mDownFactor - mLibraryOutput;
    if (mCapacity - mWrite < owed)
      Compact();
    // Only the warm-up, which keeps everything, can fill the FIFO. With no room left libsoxr
    // would take no input (it takes only what its outputs have room for), and it would still
    // read the first word of the output area, one past the end of the buffer: it looks for
    // per-channel pointers there before it checks the layout, whatever the length.
    const int64_t room = mCapacity - mWrite;
    if (room <= 0)
      break;
    size_t used = 0;
    size_t made = 0;
    soxr_process(mConverter, input, static_cast<size_t>(chunk), &used, mBuffer.get() + mWrite,
                 static_cast<size_t>(room), &made);
    mLibraryInput += static_cast<int64_t>(used);
    Accept(static_cast<int64_t>(made));
    if (used == 0)
      break; // the library refuses input (an error state): drop the rest rather than spin
    input += used;
    count -= static_cast<int64_t>(used);
  }
}

void SoxrResampler::Flush() noexcept
{
  mClearPending = false;
  mRead = 0;
  mWrite = 0;
  mStreamInput = 0;
  mReleased = 0;
  if (!mSeenInput)
    return; // only silence since the last flush: the history is already clear
  mSeenInput = false;

  // Run silence through for at least the fill length, which covers the filter's reach, and
  // to a whole output sample so the next input starts on the same phase as a new converter.
  int64_t silence = (mFillLength * mDownFactor + mUpFactor - 1) / mUpFactor;
  silence += (mDownFactor - (mLibraryInput + silence) % mDownFactor) % mDownFactor;
  const int64_t start = (mLibraryInput + silence) * mUpFactor / mDownFactor;
  // Everything the library hands out before `start` belongs to the old signal.
  mDiscard = start - mLibraryOutput;
  while (silence > 0)
  {
    const int64_t chunk = std::min(silence, mFeedChunk);
    Feed(mSilence.get(), chunk);
    silence -= chunk;
  }
}

void SoxrResampler::Clear() noexcept
{
  if (mConverter != nullptr)
    mClearPending = true;
}

int32_t SoxrResampler::Process(double* input, int32_t count, double** output) noexcept
{
  if (mConverter == nullptr)
  {
    *output = input;
    return count;
  }
  if (mClearPending)
    Flush();
  if (count <= 0 || count > mMaxInputLength)
  {
    *output = mBuffer.get() + mRead;
    return 0;
  }

  mSeenInput = true;
  Feed(input, count);
  mStreamInput += count;

  const int64_t target = std::max<int64_t>(0, mStreamInput * mUpFactor / mDownFactor - mFillLength);
  const int64_t release = target - mReleased;
  const int64_t available = mWrite - mRead;
  if (available < release)
  {
    // The library fell behind the promised fill (a fill length set too short): pad with
    // silence and drop the late samples when they come, so the stream stays in time.
    const int64_t missing = release - available;
    if (mCapacity - mWrite < missing)
      Compact();
    std::fill_n(mBuffer.get() + mWrite, missing, 0.0);
    mWrite += missing;
    mDiscard += missing;
  }
  *output = mBuffer.get() + mRead;
  mRead += release;
  mReleased = target;
  return static_cast<int32_t>(release);
}

} // namespace velquin
