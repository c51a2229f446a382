#pragma once

// An in-process stand-in for a hosted plug-in: halves its input, records the blocks it got,
// and can change its latency or report gain reduction on cue.

#include "tools/host/HostedPlugin.h"

#include <functional>
#include <vector>

namespace velquin::host::test {

class FakePlugin final : public HostedPlugin
{
public:
  int inputs = 2;
  int outputs = 2;
  double gain = 0.5;
  int latency = 0;
  bool reportsGainReduction = false;
  float gainReductionDb = 0.0f;
  // Called after every processed block with the number of blocks so far.
  std::function<void(FakePlugin&, int)> afterBlock;
  std::function<void(FakePlugin&)> onIdle;
  int idleCalls = 0;

  std::vector<int> blockSizes;
  ProcessSetup setup;
  bool active = false;
  int activations = 0;

  PluginDescription Describe() override { return {"Fake", "Tests", "Fake", 1, 1, inputs, outputs}; }
  int NumInputs() const override { return inputs; }
  int NumOutputs() const override { return outputs; }
  int NumParameters() const override { return 0; }
  ParameterInfo Parameter(int) override { return {}; }
  double ParameterValue(int) override { return 0.0; }
  void SetParameterValue(int, double) override {}
  bool SetParameterFromText(int, const std::string&) override { return false; }
  bool SupportsPrecision(SamplePrecision) const override { return true; }
  void Activate(const ProcessSetup& s) override
  {
    setup = s;
    active = true;
    ++activations;
  }
  void Deactivate() override { active = false; }
  bool IsActive() const override { return active; }
  void Process(float* const* in, float* const* out, int frames) override { Run(in, out, frames); }
  void Process(double* const* in, double* const* out, int frames) override { Run(in, out, frames); }
  void Idle() override
  {
    ++idleCalls;
    if (onIdle)
      onIdle(*this);
  }
  int LatencySamples() const override { return latency; }
  bool SupportsGainReductionReport() override { return reportsGainReduction; }
  std::optional<float> GainReductionDb() override
  {
    return reportsGainReduction ? std::optional<float>(gainReductionDb) : std::nullopt;
  }
  std::vector<std::uint8_t> SaveState() override { return {}; }
  bool RestoreState(std::span<const std::uint8_t>) override { return false; }
  std::vector<std::uint8_t> SaveStateFile() override { return {}; }
  void RestoreStateFile(std::span<const std::uint8_t>) override {}
  void SetListener(HostListener*) override {}

  // Which precision the last block came in.
  bool lastBlockWide = false;

private:
  template <typename Sample>
  void Run(Sample* const* in, Sample* const* out, int frames)
  {
    lastBlockWide = sizeof(Sample) == sizeof(double);
    blockSizes.push_back(frames);
    for (int c = 0; c < outputs; ++c)
      for (int i = 0; i < frames; ++i)
        out[c][i] = static_cast<Sample>((c < inputs ? in[c][i] : 0) * gain);
    if (afterBlock)
      afterBlock(*this, static_cast<int>(blockSizes.size()));
  }
};

} // namespace velquin::host::test
