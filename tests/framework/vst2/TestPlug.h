#pragma once

// A small plug-in on the framework's seam for driving the VST2 wrapper in-process: it halves
// its input, records what the framework asked of it, and hands a requested latency to the host
// from its idle tick as the real plug-in does.

#include "framework/core/IPlugInstance.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velquin::test {

inline IPlugConfig TestPlugConfig(const char* channelIO = "1-1 2-2")
{
  IPlugConfig config;
  config.nParams = 3;
  config.nPresets = 1;
  config.channelIOStr = channelIO;
  config.pluginName = "Test Plug";
  config.productName = "Test Plug Product";
  config.mfrName = "Test Maker";
  config.vendorVersion = 0x00010203;
  config.uniqueID = FourCC("TstP");
  config.latency = 100;
  config.plugDoesChunks = true;
  config.plugHasUI = true;
  config.plugWidth = 400;
  config.plugHeight = 300;
  return config;
}

class TestPlug final : public IPlugInstance
{
public:
  enum { kLevel, kMode, kSize };

  // hasUISetting stands for what a settings file says, read while the plug-in is constructed.
  explicit TestPlug(const IPlugConfig& config = TestPlugConfig(), bool hasUISetting = true)
    : IPlugInstance(config, InstanceInfo{})
  {
    if (!hasUISetting)
      SetHasUI(false);
    GetParam(kLevel)->InitDouble("Level", 0.5, 0.0, 1.0, 0.01, "x");
    GetParam(kMode)->InitEnum("Mode", 0, 2, "", IParam::kFlagCannotAutomate, "", {"A", "B"});
    GetParam(kSize)->InitDouble("Size", 10.0, 0.0, 100.0, 1.0, "%");
    ModifyCurrentPreset("Init");
    ++sLiving;
  }
  ~TestPlug() override { --sLiving; }

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    largestBlock = std::max(largestBlock, nFrames);
    if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
      nullChannelSeen = true;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 0.5 * inputs[c][i];
  }
  void OnReset() override { ++resets; }
  double GetGainReductionDb() override { return gainReductionDb; }
  void OnParamChange(int paramIdx, int source, int sampleOffset) override { changes.emplace_back(paramIdx, source); }
  void OnIdle() override
  {
    ++idleTicks;
    if (requestedLatency >= 0 && requestedLatency != GetLatency())
      SetLatency(requestedLatency);
  }

  int largestBlock = 0;
  bool nullChannelSeen = false;
  int resets = 0;
  int idleTicks = 0;
  int requestedLatency = -1;
  double gainReductionDb = 0.0;
  std::vector<std::pair<int, int>> changes; // (parameter, source)

  static inline int sLiving = 0;
};

} // namespace velquin::test
