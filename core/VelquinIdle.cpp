#include "core/Velquin.h"

namespace velquin {

void Velquin::OnIdle()
{
  // A changed latency reaches most hosts here, on the UI thread, also while no editor is open.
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
