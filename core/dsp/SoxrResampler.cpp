#include "core/dsp/SoxrResampler.h"

#include <soxr.h>

#include "core/dsp/SoxrTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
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

struct ConverterDeleter
{
  void operator()(soxr* converter) const noexcept { soxr_delete(converter); }
};

// Zeros for the silence the converters take when they are cleared.
const double* Silence() noexcept
{
  static const std::array<double, kLibraryCallSamples> silence{};
  return silence.data();
}

} // namespace

SoxrResampler::SoxrResampler(double sourceRate, double destinationRate, int32_t maxInputLength,
                             double transitionBandPercent, int64_t fillLengthOutputs, void* workArea)
{
  const Ratio ratio = RatioOf(sourceRate, destinationRate);
  mUpFactor = ratio.up;
  mDownFactor = ratio.down;
  mMaxInputLength = std::max<int32_t>(maxInputLength, 0);
  if (mUpFactor == 1 && mDownFactor == 1)
    return; // equal rates: pass-through, nothing to build

  mTables = SoxrTables::For(mUpFactor, mDownFactor, transitionBandPercent);
  std::unique_ptr<soxr, ConverterDeleter> converter(mTables->MakeConverter(workArea));
  if (mMaxInputLength == 0)
  {
    mConverter = converter.release(); // never given input: no buffers, no fill
    return;
  }
  mFillLength = std::max<int64_t>(fillLengthOutputs, 0);
  // Calls of a block's inputs, or of the silence that clears, at most this long (StartUp grows
  // libsoxr's buffers for it).
  mFeedChunk = std::max<int64_t>(1, kLibraryCallSamples / mUpFactor);
  // Room for one full call plus what is withheld; see Feed for the bound.
  mCapacity = int64_t{mMaxInputLength} * mUpFactor / mDownFactor + mFillLength + 64;
  mBuffer = std::make_unique<double[]>(static_cast<size_t>(mCapacity));
  mConverter = converter.get();
  StartUp();
  converter.release(); // owned by this object from here on
}

void SoxrResampler::StartUp()
{
  // One call of silence, with the new stream starting where it ends. It grows libsoxr's FIFOs
  // (built with no slack, see third-party/soxr: they grow only when what they hold plus what is
  // written exceeds their size) past what our calls will ever need: a call brings at most one
  // library call's worth of inputs, and libsoxr holds back at most the fill of earlier ones,
  // so one call of the first plus twice the second fills each further than any of ours can.
  // The last fill's worth of its outputs is the stream's head. How much silence libsoxr takes
  // decides how its blocks line up with every later stream, and so the last bits of every
  // result: it depends on the ratio and the fill only, never on the buffer sizes.
  const int64_t callInputs = std::max<int64_t>(1, kLibraryCallSamples / mUpFactor);
  const int64_t heldInputs = (mFillLength * mDownFactor + mUpFactor - 1) / mUpFactor;
  int64_t inputs = callInputs + 2 * heldInputs;
  inputs += (mDownFactor - inputs % mDownFactor) % mDownFactor; // the stream starts on an output
  const std::vector<double> silence(static_cast<size_t>(inputs), 0.0);
  std::vector<double> output(static_cast<size_t>(inputs * mUpFactor / mDownFactor + 64));
  size_t used = 0;
  size_t made = 0;
  soxr_process(mConverter, silence.data(), silence.size(), &used, output.data(), output.size(), &made);
  mLibraryInput = static_cast<int64_t>(used);
  mLibraryOutput = static_cast<int64_t>(made);
  const int64_t head = mLibraryInput * mUpFactor / mDownFactor - mFillLength;
  const int64_t kept = std::clamp<int64_t>(mLibraryOutput - head, 0, mCapacity);
  std::copy_n(output.data() + (mLibraryOutput - kept), kept, mBuffer.get());
  mRead = 0;
  mWrite = kept;
  mDiscard = std::max<int64_t>(0, head - mLibraryOutput);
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
  const std::shared_ptr<const SoxrTables> tables = SoxrTables::For(ratio.up, ratio.down, transitionBandPercent);
  std::unique_ptr<soxr, ConverterDeleter> converter(tables->MakeConverter(nullptr)); // goes before its tables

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

int64_t SoxrResampler::LibraryLag(double sourceRate, double destinationRate, double transitionBandPercent)
{
  const Ratio ratio = RatioOf(sourceRate, destinationRate);
  // libsoxr is given the rates' quotient only, so one measurement serves every rate.
  const auto key = std::make_tuple(ratio.up, ratio.down, transitionBandPercent);
  static std::mutex mutex;
  static std::map<std::tuple<int32_t, int32_t, double>, int64_t> measured;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = measured.find(key);
  if (found != measured.end())
    return found->second;
  const int64_t lag = MeasureLibraryLag(sourceRate, destinationRate, transitionBandPercent);
  measured.emplace(key, lag);
  return lag;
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
    // it so nothing stays (and grows) inside the library. What the FIFO keeps plus what the
    // library holds back never exceeds the fill, so the room needed is at most one call's
    // outputs plus the fill length.
    const int64_t owed = (mLibraryInput + chunk) * mUpFactor / mDownFactor - mLibraryOutput;
    if (mCapacity - mWrite < owed)
      Compact();
    // So the FIFO never fills. Were it full, libsoxr would take no input (it takes only what
    // its outputs have room for), and it would still read the first word of the output area,
    // one past the end of the buffer: it looks for per-channel pointers there before it checks
    // the layout, whatever the length.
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
  if (!mSeenInput)
    return; // nothing since the last flush: the stream is still at its start
  mSeenInput = false;
  mRead = 0;
  mWrite = 0;
  mStreamInput = 0;
  mReleased = 0;

  // Silence for twice the fill length, which covers the filter's reach: the outputs of the
  // first half carry what is left of the old signal, those of the second are the new stream's
  // head, the silence before it (with the leading response to its first samples still to
  // come). Rounded up to a whole output sample, so that the stream starts on an output.
  int64_t silence = (2 * mFillLength * mDownFactor + mUpFactor - 1) / mUpFactor;
  silence += (mDownFactor - (mLibraryInput + silence) % mDownFactor) % mDownFactor;
  const int64_t start = (mLibraryInput + silence) * mUpFactor / mDownFactor;
  // Everything the library hands out before the head belongs to the old signal.
  mDiscard = start - mFillLength - mLibraryOutput;
  while (silence > 0)
  {
    const int64_t chunk = std::min(silence, mFeedChunk);
    Feed(Silence(), chunk);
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

  // The head released first stands for the fill: the stream is delayed by it, never withheld.
  const int64_t target = mStreamInput * mUpFactor / mDownFactor;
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
