#pragma once

#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugProcessor.h"

namespace velquin {

// The framework's plug-in object: the API side and the audio side of one instance. A plug-in
// class derives from it; the format wrappers drive it through this one seam.
class IPlugInstance : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugInstance(const IPlugConfig& config, const InstanceInfo& info);
  ~IPlugInstance() override;

  int GetLatency() const override { return IPlugProcessor::GetLatency(); }
  const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }

protected:
  void StoreLatency(int latencySamples) override { SetLatencyValue(latencySamples); }

private:
  InstanceInfo mInstanceInfo;
};

// Made by the plug-in, called by every format entry under the process-wide creation lock.
IPlugInstance* MakePlug(const InstanceInfo& info);

// The plug-in's configuration, for entries that describe the plug-in before making one (the
// VST3 factory). Supplied by the plug-in beside MakePlug.
IPlugConfig MakePlugConfig();

} // namespace velquin
