#pragma once

#include "formats/aax/signal/ProcessorList.h"

namespace velquin::aax {

// Processors run one after another over multichannel buffers: each active processor reads
// what the one before it wrote. The chain's list owns the processors as its ownership says
// (by default it deletes them when the chain goes).
class ProcessorChain
{
public:
  ProcessorChain() = default;
  ProcessorChain(const ProcessorChain&) = delete;
  ProcessorChain& operator=(const ProcessorChain&) = delete;

  void Append(ChainProcessor* processor) { mProcessors.Append(processor); }
  int GetCount() const noexcept { return mProcessors.GetCount(); }
  ChainProcessor* GetProcessor(int index) noexcept { return mProcessors.GetProcessor(index); }
  ProcessorList& GetList() noexcept { return mProcessors; }

  // Stores the settings and hands them to every processor in list order (channel count,
  // then the integer setting, then the real setting).
  void Configure(int channelCount, int intSetting, double realSetting);
  int GetChannelCount() const noexcept { return mChannelCount; }
  int GetIntSetting() const noexcept { return mIntSetting; }
  double GetRealSetting() const noexcept { return mRealSetting; }

  // Runs the chain over one block of the configured channel count. Without processors, or
  // when none is active, the output is a copy of the input. Null channels are skipped.
  // Allocates a scratch buffer on every call: not for the audio thread.
  void Process(const double* const* input, double* const* output, int frameCount);

private:
  int mChannelCount = 0;
  int mIntSetting = 0;
  double mRealSetting = 0.0;
  ProcessorList mProcessors;
};

} // namespace velquin::aax
