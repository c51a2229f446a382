// How Velquin describes itself to AAX hosts: the common configuration plus the AAX category and
// the prefixes of its type IDs.

#include "core/VelquinConfig.h"
#include "framework/aax/AAXDescription.h"

namespace velquin::aax {

namespace {
constexpr uint32_t kCategoryDynamics = 2;
}

AAXPlugConfig MakeAAXPlugConfig()
{
  AAXPlugConfig config;
  config.plug = MakeVelquinConfig();
  config.category = kCategoryDynamics;
  config.nativeTypePrefix = "IEF";
  config.audioSuiteTypePrefix = "IEA";
  return config;
}

} // namespace velquin::aax
