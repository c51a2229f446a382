#include "core/Velquin.h"

#include "core/VelquinConfig.h"

namespace velquin {

Velquin::Velquin(const InstanceInfo& info)
  : IPlugInstance(MakeVelquinConfig(), info)
{
  // The mirrors start at their defaults (member initialisers); the deferred-work flags are
  // clear and the editor indices unset until the first layout.
  mSampleRate = GetSampleRate();
  mBlockSize = IPlugProcessor::GetBlockSize();
  mComputedLatency = IPlugProcessor::GetLatency();

  InitParams();
}

Velquin::~Velquin() = default;

IPlugInstance* MakePlug(const InstanceInfo& info)
{
  return new Velquin(info);
}

} // namespace velquin
