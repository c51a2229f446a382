/*
 * Constructs the API side first, then the audio side, both from one configuration.
 */
#include "framework/core/IPlugInstance.h"

namespace velquin {

IPlugInstance::IPlugInstance(const IPlugConfig& config, const InstanceInfo& info)
  : IPlugAPIBase(config, info.api), IPlugProcessor(config), mInstanceInfo(info)
{
}

IPlugInstance::~IPlugInstance() = default;

} // namespace velquin
