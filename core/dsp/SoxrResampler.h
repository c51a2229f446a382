#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct soxr; // libsoxr's converter, kept out of this header

namespace velquin {

class SoxrTables;

// One channel of power-of-two sample-rate conversion on libsoxr, with the contract the
// oversampled road needs:
//  - Process(input, count, &output) returns a count and a pointer to the adapter's own
//    memory, valid until the next call;
//  - from the first call after construction or Clear, N inputs in all have brought exactly
//    floor(N x ratio) outputs in all, whatever the split into calls: a call of n inputs
//    returns n x ratio outputs whenever that is whole;
//  - equal rates pass the input pointer and count straight through.
//
// The released stream is libsoxr's time-aligned output delayed by exactly FillLength()
// outputs. Its first FillLength() outputs are what libsoxr makes of the silence before the
// stream: nothing but the leading half of the filter's response to the stream's first
// samples. So a stream that starts with a click comes out whole, as one that starts later
// would, only FillLength() outputs later. libsoxr converts in blocks of its own and hands out
// its output in bursts; the fill, at least the longest burst, evens that out.
//
// Threads: construction allocates and may run anywhere; Process and Clear run on the audio
// thread or under the DSP lock and never allocate.
class SoxrResampler
{
public:
  // Stop-band attenuation and linear phase are fixed for every converter of the engine.
  static constexpr double kStopBandAttenuationDb = 136.32;

  // Builds the converter for sourceRate -> destinationRate (one must be a whole multiple
  // of the other) taking at most maxInputLength inputs per call, with its stream delayed by
  // `fillLengthOutputs` outputs; the transition band is in percent of the band. libsoxr's
  // buffers are sized here for calls of up to maxInputLength inputs (soxr_reserve, see
  // third-party/soxr), so Process never allocates. A maximal input length of 0 makes a
  // converter that takes no input at all (its factor can never be selected): it keeps only
  // what libsoxr sets up, and no fill. libsoxr's
  // filter tables are shared with every converter of the same ratio and band (SoxrTables); its
  // transforms run in `workArea` (SoxrTables::WorkAreaBytes() bytes, 64-byte aligned,
  // outliving this), which converters that never convert at the same moment may share, or,
  // when that is null, in buffers of the converter's own.
  // Throws std::invalid_argument for rates that are not whole multiples, std::runtime_error
  // when libsoxr refuses the settings. Allocates.
  SoxrResampler(double sourceRate, double destinationRate, int32_t maxInputLength, double transitionBandPercent,
                int64_t fillLengthOutputs, void* workArea = nullptr);
  ~SoxrResampler();
  SoxrResampler(const SoxrResampler&) = delete;
  SoxrResampler& operator=(const SoxrResampler&) = delete;

  // The most output samples libsoxr ever holds back behind the inputs it was given, found by
  // feeding a scratch converter with the same settings one output's worth at a time over
  // many of its blocks. A fill length at least this large never runs dry. Allocates.
  static int64_t MeasureLibraryLag(double sourceRate, double destinationRate, double transitionBandPercent);
  // The same, measured once per process for each ratio and transition band (the lag depends on
  // nothing else) and shared by every converter after that. Thread-safe; allocates on the
  // first call for a setting.
  static int64_t LibraryLag(double sourceRate, double destinationRate, double transitionBandPercent);

  // Converts `count` samples (0 to MaxInputLength(); a larger count converts nothing and
  // returns 0). Returns the number of outputs and points `*output` at them.
  int32_t Process(double* input, int32_t count, double** output) noexcept;

  // Process in steps, for a caller that makes a block's input in runs: each run is taken by
  // Take, or written where InputArea points and taken by TakeWritten, and Release then returns
  // what Process would have for the whole block. Runs are at most InputChunk() long, and all of
  // a block's together at most MaxInputLength() (a longer one is dropped, as Process drops it).
  int32_t InputChunk() const noexcept { return static_cast<int32_t>(mFeedChunk); }
  // Where the next `count` inputs may be written (libsoxr's own buffer, so that they need no
  // copy), valid until the next call on this object; null for a converter that passes through,
  // for a run too long, or where libsoxr cannot take input so (then use Take).
  double* InputArea(int32_t count) noexcept;
  void TakeWritten(int32_t count) noexcept;
  void Take(const double* input, int32_t count) noexcept;
  int32_t Release(double** output) noexcept;

  // Forgets all history: the next calls start again from silence, exactly as after
  // construction. The work (running silence through the converter) is done by the next
  // Process, and only if the converter has seen input since the last clear.
  void Clear() noexcept;

  bool PassesThrough() const noexcept { return mConverter == nullptr; }
  int32_t UpFactor() const noexcept { return mUpFactor; }
  int32_t DownFactor() const noexcept { return mDownFactor; }
  int32_t MaxInputLength() const noexcept { return mMaxInputLength; }
  int64_t FillLength() const noexcept { return mFillLength; }

private:
  void StartUp();
  bool Accepts(int32_t count) const noexcept;
  void Feed(const double* input, int64_t count) noexcept;
  void FeedSilence(int64_t count) noexcept;
  void Call(const double* input, int64_t count, bool written = false) noexcept;
  void Accept(int64_t produced) noexcept;
  void Compact() noexcept;
  void Flush() noexcept;

  std::shared_ptr<const SoxrTables> mTables; // outlives mConverter, which borrows them
  soxr* mConverter = nullptr;
  int32_t mUpFactor = 1;
  int32_t mDownFactor = 1;
  int32_t mMaxInputLength = 0;
  int64_t mFillLength = 0;
  int64_t mHeldBack = 0;                // outputs left inside libsoxr until they are released
  int64_t mFeedChunk = 1;               // inputs per library call, keeps its buffers small

  // FIFO of outputs kept for release: [mRead, mWrite) of mBuffer.
  std::unique_ptr<double[]> mBuffer;
  int64_t mCapacity = 0;
  int64_t mRead = 0;
  int64_t mWrite = 0;

  int64_t mLibraryInput = 0;            // inputs given to libsoxr since construction
  int64_t mLibraryOutput = 0;           // outputs received from libsoxr since construction
  int64_t mDiscard = 0;                 // coming library outputs that belong before the current start
  int64_t mStreamInput = 0;             // inputs since the last clear
  int64_t mReleased = 0;                // outputs released since the last clear
  int64_t mBlockInput = 0;              // inputs taken since the last release
  bool mClearPending = false;
  bool mSeenInput = false;              // input since the last flush
};

} // namespace velquin
