#pragma once

#include "tools/host/HostedPlugin.h"

#include <string>

namespace velquin::host {

// Shows the plug-in's editor in a top-level window of the host's own, on the display that
// DISPLAY names, and gives it the host's UI time until the user closes the window or `seconds`
// have passed (0: no limit). The window follows the editor's size requests. Throws HostError
// when there is no display or the plug-in has no editor.
void RunEditorWindow(HostedPlugin& plugin, const std::string& title, double seconds);

// The kind of window that this system's hosts embed editors in, as VST3 names it: an X11 window
// id on Linux, an HWND on Windows.
const char* Vst3EditorPlatformType();

} // namespace velquin::host
