#pragma once

#include <string>
#include <vector>

#include "framework/core/IPlugConfig.h"
#include "framework/core/Relaxed.h"
#include "framework/platform/CriticalSection.h"

namespace velquin {

// One channel configuration of the channel-I/O text: a list of input busses and a list of
// output busses, each with its channel count. "1-1 2-2" gives {in [1], out [1]} and {in [2], out [2]}.
struct IOConfig
{
  std::vector<int> inputBusChannels;
  std::vector<int> outputBusChannels;
  int NInputChannels() const;
  int NOutputChannels() const;
};

std::vector<IOConfig> ParseChannelIO(const char* channelIOStr);

// The audio side of a plug-in: rate, block size, latency, channels and the block call.
//
// The engine always gets a clean block (ProcessBlock): two valid input and two valid output
// buffers of doubles, never a null pointer (unconnected channels read silence and write to
// scratch), outputs cleared to silence, no input sharing a sample with an output nor two outputs
// sharing one, and never more frames than the announced block size (longer host blocks are
// split). A host's own buffers of doubles reach the engine as they are where they keep that
// rule; the others are copied or converted through the processor's own.
//
// One lock guards processing: the host's whole block runs under it, and so does every change
// of rate and block size (new work buffers are swapped in under it, so a host that changes the
// set-up while its audio thread is still inside a block never pulls a buffer from under it).
// The plug-in takes the same lock for its own engine work (its DSP lock); it is recursive.
// Nothing slow runs under it: what a set-up change allocates is made before it is taken.
class IPlugProcessor
{
public:
  static constexpr int kMaxChannels = 2;

  explicit IPlugProcessor(const IPlugConfig& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // The engine. Audio thread.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Rate or block size may have changed, or processing was suspended. Called without the
  // processing lock: a plug-in that rebuilds builds aside and takes the lock for its swap only.
  virtual void OnReset() {}
  // The current gain reduction in dB; 0.0 unless the plug-in measures one.
  virtual double GetGainReductionDb() { return 0.0; }

  double GetSampleRate() const { return mSampleRate.load(); }
  int GetBlockSize() const { return mBlockSize.load(); }
  int GetLatency() const { return mLatency.load(); }
  bool GetBypassed() const { return mBypassed.load(); }

  const std::vector<IOConfig>& GetIOConfigs() const { return mIOConfigs; }
  int MaxNInputChannels() const { return mMaxInputChannels; }
  int MaxNOutputChannels() const { return mMaxOutputChannels; }
  int NInChannels() const { return kMaxChannels; }
  int NOutChannels() const { return kMaxChannels; }
  int NInChansConnected() const { return mInputsConnected.load(); }
  int NOutChansConnected() const { return mOutputsConnected.load(); }

  // Set-up, from the format wrapper: stores rate and block size and swaps in work buffers of
  // that size under the processing lock, then runs OnReset (without it).
  void SetSampleRateAndBlockSize(double sampleRate, int blockSize);
  void SetChannelConnections(int inputsConnected, int outputsConnected);
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed); }
  void SetLatencyValue(int latencySamples) { mLatency.store(latencySamples); }

  // The host's block, in its own sample type, possibly in place. Audio thread; no allocation.
  void ProcessBuffers(float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames);
  void ProcessBuffers(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames);

protected:
  // The processing lock, which the plug-in uses as its DSP lock.
  platform::CriticalSection& ProcessingLock() { return mProcessingLock; }

private:
  template <typename T>
  void ProcessHostBlock(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);
  template <typename T>
  void PassThroughBypassed(T** inputs, int nInputs, T** outputs, int nOutputs, int offset, int nFrames);

  platform::CriticalSection mProcessingLock;
  std::vector<IOConfig> mIOConfigs;
  int mMaxInputChannels = 0;
  int mMaxOutputChannels = 0;

  Relaxed<double> mSampleRate{44100.0};
  Relaxed<int> mBlockSize{512};
  Relaxed<int> mLatency{0};
  Relaxed<bool> mBypassed{false};
  Relaxed<int> mInputsConnected{kMaxChannels};
  Relaxed<int> mOutputsConnected{kMaxChannels};

  // Work buffers, kMaxChannels x block size each, sized by SetSampleRateAndBlockSize.
  std::vector<double> mInputStorage;
  std::vector<double> mOutputStorage;
  double* mInputs[kMaxChannels] = {};
  double* mOutputs[kMaxChannels] = {};

  // While bypassed the input reaches the output delayed by the latency, so that switching the
  // bypass does not move the audio in time.
  static constexpr int kBypassDelayCapacity = 16384;
  std::vector<double> mBypassDelay; // kMaxChannels x kBypassDelayCapacity
  int mBypassWritePos = 0;
};

} // namespace velquin
