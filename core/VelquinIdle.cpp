#include "core/Velquin.h"

namespace velquin {

void Velquin::OnIdle()
{
  // A new latency reaches the host where the engine was rebuilt, before its next block; what
  // is still not told then (a host identified only afterwards) follows here, on the UI thread.
  // Pro Tools takes it at the start of an audio block instead, and an unidentified host is not
  // told anything yet.
  const int host = GetHost();
  const int requested = mRequestedLatency.load();
  if (host != kHostProTools && host != kHostUninit && requested != GetLatency())
    SetLatency(requested);

  if (!mUIOpen.load())
    return;
  // Resize, About text, version check, meter display (ui/VelquinEditorIdle.cpp).
  OnIdleEditor();
}

} // namespace velquin
