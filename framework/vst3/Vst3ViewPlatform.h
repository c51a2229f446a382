#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace velquin {

// The kind of host window that the editor view embeds in on this system: an X11 window id on
// Linux, an HWND on Windows.
Steinberg::FIDString NativeViewPlatformType();

} // namespace velquin
