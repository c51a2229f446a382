#include "tools/host/EditorWindow.h"

namespace velquin::host {

// The Windows editor runs in memory only so far: there is no window to show it in.
void RunEditorWindow(HostedPlugin&, const std::string&, double)
{
  throw HostError("no editor window in the Windows build of the host");
}

const char* Vst3EditorPlatformType()
{
  return "HWND";
}

} // namespace velquin::host
