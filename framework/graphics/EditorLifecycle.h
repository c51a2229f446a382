#pragma once

namespace velquin {

class IGEditorDelegate;
class IGraphics;

// What a format wrapper calls when the host opens the plug-in's editor: the plug-in's graphics
// factory makes the context, the window and drawing context are created, the layout function
// fills it and then the plug-in's OnUIOpen runs. Returns the open context (the same one when
// it already shows in that window; a fresh one when the old one's window is gone or elsewhere),
// or nullptr when the plug-in has no editor. The delegate's context owns the
// controls until CloseEditor. parentWindow is the host's window (an X11 window id, an HWND on
// Windows); without one the editor draws into memory only.
// hostScreenScale: the scale of the host's screen when the host tells it (VST3's content scale),
// else 0 and the window system tells.
IGraphics* OpenEditor(IGEditorDelegate& delegate, void* parentWindow, float hostScreenScale = 0.f);

// Closes the editor: a nested loop of the editor's that runs ends, the context and all its
// controls are destroyed (once the editor's own calls still on the stack have returned, when the
// close comes from inside one of them), then OnUIClose runs. Nothing happens when no editor is
// open. Format wrappers call it before the plug-in is deleted.
void CloseEditor(IGEditorDelegate& delegate);

// The open editor's window work: events of the window system and the redraw of what is dirty
// (at most at the editor's frame rate). Format wrappers call it from the host's idle calls or
// their run-loop timer, on the UI thread. Nothing happens without an open editor.
void ProcessEditorEvents(IGEditorDelegate& delegate);

// The open editor's connection to the window system, for a host run loop to watch; -1 when
// there is none.
int EditorEventFd(const IGEditorDelegate& delegate);

// The editor window's size in pixels: the open editor's, or else the size that the plug-in's
// factory gives a new one (its size in points times its initial draw scale and the screen's
// scale: the host's when it tells one, else the one a window opened now would likely get).
// False when the plug-in has no editor.
bool GetEditorWindowSize(IGEditorDelegate& delegate, int& width, int& height, float hostScreenScale = 0.f);

} // namespace velquin
