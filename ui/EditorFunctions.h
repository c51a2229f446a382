#pragma once

namespace velquin {

class IGraphics;
class Velquin;

// Editor size in points at draw scale 1.
inline constexpr int kEditorWidth = 1000;
inline constexpr int kEditorHeight = 270;
inline constexpr int kEditorFps = 60;

// Makes the editor's graphics context for the plug-in's current GUI scale, with the packed
// bitmaps and fonts and this system's desktop services. The caller owns the result.
struct GraphicsFactoryFunction
{
  Velquin* plug;
  IGraphics* operator()() const;
};

// Lays out the context the framework has just opened (again after every resize).
struct LayoutFunction
{
  Velquin* plug;
  void operator()(IGraphics* ui) const;
};

} // namespace velquin
