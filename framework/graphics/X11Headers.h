#pragma once

// Xlib for the X11 back end. Xlib defines None as a macro, which would rewrite the editor's own
// EKey::None: it is replaced by a constant of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#ifdef None
#undef None
#endif

namespace velquin {
inline constexpr unsigned long kX11None = 0L;
} // namespace velquin
