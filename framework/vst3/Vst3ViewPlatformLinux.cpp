#include "framework/vst3/Vst3ViewPlatform.h"

#include "pluginterfaces/gui/iplugview.h"

namespace velquin {

Steinberg::FIDString NativeViewPlatformType()
{
  return Steinberg::kPlatformTypeX11EmbedWindowID;
}

bool ViewFollowsHostContentScale()
{
  return false;
}

} // namespace velquin
