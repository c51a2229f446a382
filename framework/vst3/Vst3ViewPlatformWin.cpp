#include "framework/vst3/Vst3ViewPlatform.h"

#include "pluginterfaces/gui/iplugview.h"

namespace velquin {

Steinberg::FIDString NativeViewPlatformType()
{
  return Steinberg::kPlatformTypeHWND;
}

bool ViewFollowsHostContentScale()
{
  return true;
}

} // namespace velquin
