#pragma once

namespace velquin {

class IGEditorDelegate;
class IGraphics;

// What a format wrapper calls when the host opens the plug-in's editor: the plug-in's graphics
// factory makes the context, the window and drawing context are created, the layout function
// fills it and then the plug-in's OnUIOpen runs. Returns the open context (the same one when
// already open), or nullptr when the plug-in has no editor. The delegate's context owns the
// controls until CloseEditor.
IGraphics* OpenEditor(IGEditorDelegate& delegate, void* parentWindow);

// Closes the editor: the context and all its controls are destroyed, then OnUIClose runs.
// Nothing happens when no editor is open. Format wrappers call it before the plug-in is deleted.
void CloseEditor(IGEditorDelegate& delegate);

} // namespace velquin
