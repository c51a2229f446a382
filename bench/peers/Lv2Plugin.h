#pragma once

// Another maker's LV2 effect, loaded from the machine's LV2 path through lilv and run the way a
// host runs it: every port connected, control values set by port symbol, 32-bit stereo blocks.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velquin::bench {

class Lv2World;

class Lv2Plugin
{
public:
  // Instantiates and activates the plug-in at `uri` for the rate and largest block. Control
  // inputs start at their defaults, then take `controls` (symbol -> value). Throws
  // std::runtime_error when the plug-in, a named port or a needed feature is missing.
  Lv2Plugin(Lv2World& world, const std::string& uri, double sampleRate, int maxBlockFrames,
            const std::map<std::string, float>& controls);
  ~Lv2Plugin();
  Lv2Plugin(const Lv2Plugin&) = delete;
  Lv2Plugin& operator=(const Lv2Plugin&) = delete;

  // One block of at most maxBlockFrames frames, two channels in and out.
  void Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames);

  // The value a control port holds now (outputs: the last one the plug-in wrote).
  float Control(const std::string& symbol) const;

private:
  struct Instance;
  std::unique_ptr<Instance> mInstance;
};

// The LV2 world: the plug-ins installed on this machine and the host features every instance
// gets (URI mapping, block-length options). Outlives its plug-ins.
class Lv2World
{
public:
  Lv2World();
  ~Lv2World();
  Lv2World(const Lv2World&) = delete;
  Lv2World& operator=(const Lv2World&) = delete;

  bool Has(const std::string& uri) const;

private:
  friend class Lv2Plugin;
  struct State;
  std::unique_ptr<State> mState;
};

} // namespace velquin::bench
