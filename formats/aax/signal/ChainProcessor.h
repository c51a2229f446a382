#pragma once

#include <cstdint>

namespace velquin::aax {

// What a processor of a ProcessorChain implements. The chain hands each one its settings
// through Configure and runs it over one block at a time.
class ChainProcessor
{
public:
  virtual ~ChainProcessor() = default;

  // Reads frameCount values of each input channel and writes the output channels.
  virtual void Process(const double* const* input, double* const* output, int frameCount) = 0;
  virtual void SetChannelCount(int channelCount) = 0;
  virtual void SetIntSetting(int value) = 0;
  virtual void SetRealSetting(double value) = 0;
  // The chain runs the processor only when this answers exactly 1.
  virtual std::uint8_t IsActive() = 0;
};

} // namespace velquin::aax
