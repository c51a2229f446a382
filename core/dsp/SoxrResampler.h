#pragma once

#include <cstdint>
#include <memory>

struct soxr; // libsoxr's converter, kept out of this header

namespace velquin {

// One channel of power-of-two sample-rate conversion on libsoxr, with the contract the
// oversampled road needs:
//  - Process(input, count, &output) returns a count and a pointer to the adapter's own
//    memory, valid until the next call;
//  - after construction or Clear it withholds output while it fills; once filled, every
//    call of n inputs returns exactly n x ratio outputs;
//  - equal rates pass the input pointer and count straight through.
//
// libsoxr converts in blocks of its own, so on its own it hands out output in bursts. The
// adapter evens that out with a FIFO: after N inputs since the last clear it has released
// exactly max(0, floor(N x ratio) - FillLength()) outputs. The released stream is libsoxr's
// time-aligned output, so the adapter delays by exactly FillLength() output samples whatever
// the split into calls, and its output does not depend on that split either.
//
// Threads: construction allocates and may run anywhere; Process and Clear run on the audio
// thread or under the DSP lock and never allocate.
class SoxrResampler
{
public:
  // Stop-band attenuation and linear phase are fixed for every converter of the engine.
  static constexpr double kStopBandAttenuationDb = 136.32;

  // Builds the converter for sourceRate -> destinationRate (one must be a whole multiple
  // of the other) taking at most maxInputLength inputs per call, with `fillLengthOutputs`
  // outputs withheld after every clear; the transition band is in percent of the band.
  // With growLibraryBuffers, libsoxr's buffers are grown here to what processing will ever
  // need, so Process never allocates; without, they grow (allocating) on first use, which
  // saves memory for a converter that will never run.
  // Throws std::invalid_argument for rates that are not whole multiples, std::runtime_error
  // when libsoxr refuses the settings. Allocates.
  SoxrResampler(double sourceRate, double destinationRate, int32_t maxInputLength, double transitionBandPercent,
                int64_t fillLengthOutputs, bool growLibraryBuffers = true);
  ~SoxrResampler();
  SoxrResampler(const SoxrResampler&) = delete;
  SoxrResampler& operator=(const SoxrResampler&) = delete;

  // The most output samples libsoxr ever holds back behind the inputs it was given, found by
  // feeding a scratch converter with the same settings one output's worth at a time over
  // many of its blocks. A fill length at least this large never runs dry. Allocates.
  static int64_t MeasureLibraryLag(double sourceRate, double destinationRate, double transitionBandPercent);

  // Converts `count` samples (0 to MaxInputLength(); a larger count converts nothing and
  // returns 0). Returns the number of outputs and points `*output` at them.
  int32_t Process(double* input, int32_t count, double** output) noexcept;

  // Forgets all history: the next calls fill again from silence, exactly as after
  // construction. The work (running silence through the converter) is done by the next
  // Process, and only if the converter has seen input since the last clear.
  void Clear() noexcept;

  bool PassesThrough() const noexcept { return mConverter == nullptr; }
  int32_t UpFactor() const noexcept { return mUpFactor; }
  int32_t DownFactor() const noexcept { return mDownFactor; }
  int32_t MaxInputLength() const noexcept { return mMaxInputLength; }
  int64_t FillLength() const noexcept { return mFillLength; }

private:
  void GrowLibraryBuffers();
  void Feed(const double* input, int64_t count) noexcept;
  void Accept(int64_t produced) noexcept;
  void Compact() noexcept;
  void Flush() noexcept;

  soxr* mConverter = nullptr;
  int32_t mUpFactor = 1;
  int32_t mDownFactor = 1;
  int32_t mMaxInputLength = 0;
  int64_t mFillLength = 0;
  int64_t mFeedChunk = 1;               // inputs per library call, keeps its buffers small

  // FIFO of outputs kept for release: [mRead, mWrite) of mBuffer.
  std::unique_ptr<double[]> mBuffer;
  std::unique_ptr<double[]> mSilence;   // mFeedChunk zeros, for clearing
  int64_t mCapacity = 0;
  int64_t mRead = 0;
  int64_t mWrite = 0;

  int64_t mLibraryInput = 0;            // inputs given to libsoxr since construction
  int64_t mLibraryOutput = 0;           // outputs received from libsoxr since construction
  int64_t mDiscard = 0;                 // coming library outputs that belong before the current start
  int64_t mStreamInput = 0;             // inputs since the last clear
  int64_t mReleased = 0;                // outputs released since the last clear
  bool mClearPending = false;
  bool mSeenInput = false;              // input since the last flush
};

} // namespace velquin
