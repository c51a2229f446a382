#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace velquin {

// The kind of host window that the editor view embeds in on this system: an X11 window id on
// Linux, an HWND on Windows.
Steinberg::FIDString NativeViewPlatformType();

// Whether the editor draws at the content scale that the host gives the view: on Windows, where
// the host's window tells the screen's scale and the host passes it on; not on Linux, where the
// editor draws at the user's scale alone.
bool ViewFollowsHostContentScale();

} // namespace velquin
