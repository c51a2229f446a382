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
#include <string>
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
  // An up-sampler asks libsoxr for its outputs only as it releases them: what the fill holds
  // back waits inside libsoxr at the input rate, the low one. A down-sampler asks for
  // everything at once: what waits inside it then is at its output rate, the low one.
  mHeldBack = mUpFactor > 1 ? mFillLength : 0;
  // Library calls of a block's inputs, or of the silence that clears, at most this long, and
  // never longer than a block, so that a down-sampler's buffer always has room for more than
  // a call can bring (see Feed).
  mFeedChunk = std::clamp<int64_t>(kLibraryCallSamples / mUpFactor, 1, mMaxInputLength);
  // Room for one block's outputs, and for what a down-sampler receives ahead of the release.
  mCapacity = int64_t{mMaxInputLength} * mUpFactor / mDownFactor + (mFillLength - mHeldBack) + 64;
  mBuffer = std::make_unique<double[]>(static_cast<size_t>(mCapacity));
  // libsoxr's buffers sized once, here, for exactly these calls: Process never allocates.
  if (const char* error = soxr_reserve(converter.get(), static_cast<size_t>(mFeedChunk),
                                       static_cast<size_t>(mCapacity), static_cast<size_t>(mHeldBack)))
    throw std::runtime_error(std::string("libsoxr: ") + error);
  mConverter = converter.get();
  StartUp();
  converter.release(); // owned by this object from here on
}

void SoxrResampler::StartUp()
{
  // Silence, with the new stream starting where it ends; the last fill's worth of what libsoxr
  // makes of it is the stream's head. How much silence libsoxr takes decides how its blocks
  // line up with every later stream, and so the last bits of every result: it depends on the
  // ratio and the fill only, never on the buffer sizes or on how it is split into calls.
  const int64_t callInputs = std::max<int64_t>(1, kLibraryCallSamples / mUpFactor);
  const int64_t heldInputs = (mFillLength * mDownFactor + mUpFactor - 1) / mUpFactor;
  int64_t inputs = callInputs + 2 * heldInputs;
  inputs += (mDownFactor - inputs % mDownFactor) % mDownFactor; // the stream starts on an output
  mRead = 0;
  mWrite = 0;
  mDiscard = inputs * mUpFactor / mDownFactor - mFillLength;
  FeedSilence(inputs);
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
    Call(input, chunk);
    input += chunk;
    count -= chunk;
  }
}

void SoxrResampler::FeedSilence(int64_t count) noexcept
{
  while (count > 0)
  {
    const int64_t chunk = std::min(count, mFeedChunk);
    Call(Silence(), chunk);
    count -= chunk;
  }
}

void SoxrResampler::Call(const double* input, int64_t count, bool written) noexcept
{
  // The calls keep to the terms soxr_reserve sized libsoxr's buffers for: at most mFeedChunk
  // inputs, all taken (no count of inputs used is asked for); at most mCapacity outputs; and
  // either every output the inputs are worth but the held-back ones, or (nothing held back)
  // more than they are worth, so that libsoxr runs each stage as far as it can.
  mLibraryInput += count;
  const int64_t worth = mLibraryInput * mUpFactor / mDownFactor;
  // Inputs written into libsoxr's first stage are there already: the call passes none (but a
  // pointer all the same, as no pointer would end the stream).
  size_t inputs = written ? 0 : static_cast<size_t>(count);
  for (;;)
  {
    const int64_t due = worth - mHeldBack - mLibraryOutput;
    // libsoxr never makes more than the inputs are worth: with room for more than that, a
    // down-sampler's call always runs dry. The room is there (mCapacity) once what was
    // released is moved out of the way.
    if (mCapacity - mWrite <= std::max<int64_t>(due, 0) + (mHeldBack == 0 ? 1 : 0))
      Compact();
    const int64_t room = mCapacity - mWrite;
    // Never an empty output area: libsoxr reads its first word even then, and at the end of
    // the buffer that would be past it.
    if (room <= 0)
      return;
    const int64_t request = mHeldBack == 0 ? room : std::clamp<int64_t>(due, 1, room);
    size_t made = 0;
    if (soxr_process(mConverter, input, inputs, nullptr, mBuffer.get() + mWrite, static_cast<size_t>(request),
                     &made) != nullptr)
      return; // an error state: libsoxr converts nothing more
    inputs = 0;
    Accept(static_cast<int64_t>(made));
    // More outputs than the room takes are due only while they are all dropped (the silence
    // before a stream): they come with further calls, with no input.
    if (mHeldBack == 0 || static_cast<int64_t>(made) < request || mLibraryOutput >= worth - mHeldBack)
      return;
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
  mBlockInput = 0;

  // Silence for twice the fill length, which covers the filter's reach: the outputs of the
  // first half carry what is left of the old signal, those of the second are the new stream's
  // head, the silence before it (with the leading response to its first samples still to
  // come). Rounded up to a whole output sample, so that the stream starts on an output.
  int64_t silence = (2 * mFillLength * mDownFactor + mUpFactor - 1) / mUpFactor;
  silence += (mDownFactor - (mLibraryInput + silence) % mDownFactor) % mDownFactor;
  const int64_t start = (mLibraryInput + silence) * mUpFactor / mDownFactor;
  // Everything the library hands out before the head belongs to the old signal.
  mDiscard = start - mFillLength - mLibraryOutput;
  FeedSilence(silence);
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
  Take(input, count);
  return Release(output);
}

bool SoxrResampler::Accepts(int32_t count) const noexcept
{
  return count > 0 && count <= mMaxInputLength - mBlockInput;
}

double* SoxrResampler::InputArea(int32_t count) noexcept
{
  if (mConverter == nullptr || !Accepts(count) || count > mFeedChunk)
    return nullptr;
  if (mClearPending)
    Flush();
  return soxr_input_area(mConverter, static_cast<size_t>(count));
}

void SoxrResampler::TakeWritten(int32_t count) noexcept
{
  // InputArea gave the room for exactly these, so they make one library call.
  mSeenInput = true;
  Call(Silence(), count, true);
  mStreamInput += count;
  mBlockInput += count;
}

void SoxrResampler::Take(const double* input, int32_t count) noexcept
{
  if (mConverter == nullptr)
    return;
  if (mClearPending)
    Flush();
  if (!Accepts(count))
    return;
  mSeenInput = true;
  Feed(input, count);
  mStreamInput += count;
  mBlockInput += count;
}

int32_t SoxrResampler::Release(double** output) noexcept
{
  if (mConverter == nullptr)
  {
    *output = nullptr;
    return 0;
  }
  if (mClearPending)
    Flush();
  mBlockInput = 0;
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
